#pragma once

#include <cstdint>

namespace pivrel {

enum class TouchPhase : std::uint8_t { Down, Up, Move, Other };

// One contact of a touch-screen event, as the window hands it to the session.
struct TouchRecord {
    std::uint32_t id = 0; // the platform's contact identifier
    TouchPhase phase = TouchPhase::Other;
    std::int32_t x = 0; // hundredths of a screen pixel
    std::int32_t y = 0;
};

} // namespace pivrel
