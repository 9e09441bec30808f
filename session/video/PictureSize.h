#pragma once

namespace pivrel {

struct PictureSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const PictureSize &) const = default;
};

// The size a frame is converted to for an area of the screen (device
// pixels): fitted into the area, aspect kept, never larger than the frame.
// A scaled width is even (swscale scales odd widths several times slower).
// An area without room gives the frame's own size.
PictureSize FitPictureSize(PictureSize frame, PictureSize area);

} // namespace pivrel
