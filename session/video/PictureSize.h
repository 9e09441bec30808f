#pragma once

namespace pivrel {

struct PictureSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const PictureSize &) const = default;
};

// Where a frame is drawn in an area of the screen, in whole device pixels.
struct PicturePlace {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    PictureSize Size() const { return {Width, Height}; }
    bool operator==(const PicturePlace &) const = default;
};

// The place of a frame in an area (device pixels): fitted into it, enlarged or
// reduced, aspect kept, centred. Frames are converted to exactly its size and
// drawn there 1:1. A scaled width is even (swscale scales odd widths several
// times slower); a frame that fits at its own size keeps it.
// An area without room gives the frame's own size at the origin.
PicturePlace FitPicture(PictureSize frame, PictureSize area);

} // namespace pivrel
