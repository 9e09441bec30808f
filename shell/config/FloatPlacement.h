#pragma once

#include <cstdint>

namespace pivrel {

// A display's whole bounds; Right and Bottom lie one past its last pixel.
struct DisplayBounds {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct FloatPosition {
    int X = 0, Y = 0;
};

// Where the floating icon goes for the stored position (x, y): there when it
// keeps the whole window on the display (the limits count as inside),
// otherwise, or when either coordinate is -1 (unset), near the display's
// lower right corner, 50 pixels left of and 150 above the last place it fits.
FloatPosition PlaceFloatForm(std::int64_t x, std::int64_t y, const DisplayBounds &display, int clientWidth,
                             int clientHeight);

} // namespace pivrel
