#pragma once

#include <cstdint>

namespace pivrel {

// Turns wheel deltas (120 per notch) into scroll steps. Linux wheels and
// touchpads also report fractions of a notch; the part of a delta not yet
// sent is kept for the next event, so fine scrolling adds up to whole steps
// while a run of whole notches gives exactly one step per notch.
class WheelAccumulator {
public:
    // Steps for one event: the accumulated delta over 120, rounded with ties
    // to even (0 when less than half a notch has accumulated).
    std::int32_t Take(std::int32_t delta);
    void Reset() { FPending = 0; }

private:
    std::int64_t FPending = 0; // delta received but not yet sent as steps
};

} // namespace pivrel
