#pragma once

#include <cstdint>

namespace pivrel {

enum class TTouchPhase : std::uint8_t { Down, Up, Move, Other };

// One contact of a touch-screen event, as the window hands it to the session.
struct TTouchRecord {
    std::uint32_t id = 0; // the platform's contact identifier
    TTouchPhase phase = TTouchPhase::Other;
    std::int32_t x = 0; // hundredths of a screen pixel
    std::int32_t y = 0;
};

} // namespace pivrel
