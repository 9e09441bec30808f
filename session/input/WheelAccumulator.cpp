/*
 * Adds each delta to the carried remainder and sends whole 120-unit notches; after a delta of 90,
 * one step goes and -30 waits.
 */
#include "session/input/WheelAccumulator.h"

#include "platform/math/Rounding.h"

namespace pivrel {

namespace {
constexpr std::int64_t kNotch = 120;
} // namespace

std::int32_t WheelAccumulator::Take(std::int32_t delta)
{
    const std::int64_t total = FPending + delta;
    const std::int32_t steps = RoundHalfEven(static_cast<double>(total) / kNotch);
    FPending = total - static_cast<std::int64_t>(steps) * kNotch;
    return steps;
}

} // namespace pivrel
