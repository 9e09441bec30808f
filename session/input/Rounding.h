#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace pivrel {

// Nearest integer with ties to the even neighbour, independent of the FPU's
// rounding mode; out-of-range values clamp to the 32-bit range, NaN gives 0.
inline std::int32_t RoundHalfEven(double v)
{
    if (std::isnan(v))
        return 0;
    const double lower = std::floor(v);
    const double fraction = v - lower;
    double r = lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        r = lower + 1.0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (r < lo)
        return std::numeric_limits<std::int32_t>::min();
    if (r > hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

} // namespace pivrel
