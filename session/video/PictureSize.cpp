#include "PictureSize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pivrel {

PicturePlace FitPicture(PictureSize frame, PictureSize area)
{
    if (frame.Width < 1 || frame.Height < 1 || area.Width < 1 || area.Height < 1)
        return {0, 0, frame.Width, frame.Height};
    const double fw = frame.Width;
    const double fh = frame.Height;
    int width = 0;
    int height = 0;
    if (std::int64_t{area.Width} * frame.Height >= std::int64_t{area.Height} * frame.Width) {
        // The height is filled; the width is the nearest even one that fits.
        if (area.Height == frame.Height)
            return {(area.Width - frame.Width) / 2, 0, frame.Width, frame.Height};
        height = area.Height;
        width = 2 * static_cast<int>(std::lround(fw * area.Height / fh / 2));
        if (width > area.Width)
            width -= 2;
    } else {
        // The width is filled (an even one), the height follows it.
        if (area.Width == frame.Width)
            return {0, (area.Height - frame.Height) / 2, frame.Width, frame.Height};
        width = area.Width & ~1;
        height = static_cast<int>(std::lround(fh * width / fw));
    }
    width = std::max(2, width);
    height = std::max(1, height);
    return {(area.Width - width) / 2, (area.Height - height) / 2, width, height};
}

} // namespace pivrel
