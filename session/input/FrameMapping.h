#pragma once

#include "session/protocol/ControlMsg.h"

#include <cstdint>

namespace pivrel {

// Frame size in phone pixels.
struct FrameDimensions {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A point in phone pixels, as control messages carry it.
using PhonePoint = MsgPoint;

// Maps a point (px, py) of a control of controlWidth x controlHeight, which
// shows the frame fitted and centred with its aspect ratio kept, to phone
// pixels. A point past the control's edge, which a drag that leaves the
// window reaches, is off the frame along either axis.
// Returns false and writes nothing for a control or frame without area.
// Otherwise writes frameSize and point (also when the point is off the frame)
// and returns whether it lies on the frame.
bool MapPointToFrame(double controlWidth, double controlHeight, FrameDimensions frame, double px, double py,
                     PhonePoint &point, FrameDimensions &frameSize);

// What the trim width depends on: the frame, the window state and the sizes of
// the picture's panel and the two navigation bars.
struct TrimInputs {
    FrameDimensions frame;
    bool windowNormal = true;
    double panelHeight = 0;
    bool horizonVisible = false;
    double horizonHeight = 0;
    bool verticalVisible = false;
    double verticalWidth = 0;
};

// The panel width at which the frame, at the panel's present height, fills it
// beside or above the navigation bar. False for a frame without height or a
// maximised or minimised window.
bool TrimWidth(const TrimInputs &in, float &width);

} // namespace pivrel
