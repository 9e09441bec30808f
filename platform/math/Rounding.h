#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace pivrel {

// Nearest whole number with ties to the even neighbour, whatever the FPU's
// rounding mode is set to; NaN and the infinities come back unchanged.
inline double NearestEven(double v)
{
    const double lower = std::floor(v);
    const double fraction = v - lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        return lower + 1.0;
    return std::isnan(v) ? v : lower;
}

// NearestEven as a 32-bit integer: out-of-range values clamp, NaN gives 0.
inline std::int32_t RoundHalfEven(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = NearestEven(v);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (r < lo)
        return std::numeric_limits<std::int32_t>::min();
    if (r > hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

} // namespace pivrel
