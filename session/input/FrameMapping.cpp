#include "session/input/FrameMapping.h"

#include "platform/math/Rounding.h"

namespace pivrel {

bool MapPointToFrame(double controlWidth, double controlHeight, FrameDimensions frame, double px, double py,
                     PhonePoint &point, FrameDimensions &frameSize)
{
    // A frame without area has no inside; dividing by it would make the point meaningless.
    if (controlWidth <= 0 || controlHeight <= 0 || frame.width <= 0 || frame.height <= 0)
        return false;
    const double w = frame.width;
    const double h = frame.height;
    const double aspect = w / h;
    const double controlAspect = controlWidth / controlHeight;
    frameSize = frame;
    if (aspect >= controlAspect) {
        // Frame fills the width; bands above and below.
        const double shown = controlWidth / aspect;
        const double band = (controlHeight - shown) / 2;
        point.x = RoundHalfEven(w * px / controlWidth);
        point.y = RoundHalfEven((py - band) * h / shown);
    } else {
        // Frame fills the height; bands left and right.
        const double shown = aspect * controlHeight;
        const double band = (controlWidth - shown) / 2;
        point.x = RoundHalfEven((px - band) * w / shown);
        point.y = RoundHalfEven(h * py / controlHeight);
    }
    // The frame fills the control along one axis: past the control's edge
    // there (a drag leaving the window) is off the frame as much as a band.
    return point.x >= 0 && point.x <= frame.width && point.y >= 0 && point.y <= frame.height;
}

bool TrimWidth(const TrimInputs &in, float &width)
{
    if (in.frame.height <= 0 || !in.windowNormal)
        return false;
    double panel = in.panelHeight;
    if (in.horizonVisible)
        panel -= in.horizonHeight;
    float result = static_cast<float>(static_cast<double>(in.frame.width) / in.frame.height * panel);
    if (in.verticalVisible)
        result += static_cast<float>(in.verticalWidth);
    width = result;
    return true;
}

} // namespace pivrel
