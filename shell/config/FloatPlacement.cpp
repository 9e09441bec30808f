/*
 * Keeps the floating icon's stored position when it fits the display, otherwise falls back to a
 * spot near the lower right corner.
 */
#include "FloatPlacement.h"

namespace pivrel {

FloatPosition PlaceFloatForm(std::int64_t x, std::int64_t y, const DisplayBounds &display, int clientWidth,
                             int clientHeight)
{
    const std::int64_t right = std::int64_t{display.Right} - clientWidth;
    const std::int64_t bottom = std::int64_t{display.Bottom} - clientHeight;
    const bool unset = x == -1 || y == -1;
    const bool outside = x < display.Left || y < display.Top || x > right || y > bottom;
    // Example: display 0..1920 by 0..1080 and a client of 100 by 80 give right 1820, bottom 1000
    // and a fallback of (1770, 850).
    if (unset || outside)
        return {static_cast<int>(right - 50), static_cast<int>(bottom - 150)};
    return {static_cast<int>(x), static_cast<int>(y)};
}

} // namespace pivrel
