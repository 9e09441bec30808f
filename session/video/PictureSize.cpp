#include "PictureSize.h"

#include <algorithm>
#include <cmath>

namespace pivrel {

PictureSize FitPictureSize(PictureSize frame, PictureSize area)
{
    if (frame.Width < 1 || frame.Height < 1 || area.Width < 1 || area.Height < 1)
        return frame;
    const double scale =
        std::min(static_cast<double>(area.Width) / frame.Width, static_cast<double>(area.Height) / frame.Height);
    if (scale >= 1)
        return frame;
    const int width = std::max(2, static_cast<int>(std::floor(frame.Width * scale)) & ~1);
    const int height =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(frame.Height) * width / frame.Width)));
    if (width >= frame.Width || height > frame.Height)
        return frame;
    return {width, height};
}

} // namespace pivrel
