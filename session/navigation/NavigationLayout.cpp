#include "session/navigation/NavigationLayout.h"

namespace pivrel {

namespace {

// c: the picture's shown height, d: its top, e: the bar's left, f: the filler's width.
NavigationLayout LayoutBeside(double a, double pw, double ph, double vw)
{
    float c, d, e, f;
    if (a > (pw - vw) / ph) {
        c = static_cast<float>((pw - vw) / a);
        d = static_cast<float>((ph - c) / 2);
        e = static_cast<float>(pw - vw);
        f = static_cast<float>(vw);
    } else if (a < (pw - 2 * vw) / ph) {
        c = static_cast<float>(ph);
        d = 0;
        e = static_cast<float>(pw - (pw - a * ph) / 2);
        f = 0;
    } else {
        c = static_cast<float>(ph);
        d = 0;
        e = static_cast<float>(pw - vw);
        f = static_cast<float>(a * ph + 2 * vw - pw);
    }
    return {NavigationBarKind::Vertical, c / 8 + d, e, c, c / 4, f};
}

// b: the picture's shown width, d: its left, c: the bar's top, e: the filler's height.
NavigationLayout LayoutBelow(double a, double pw, double ph, double hh)
{
    float b, c, d, e;
    if (a < pw / (ph - hh)) {
        b = static_cast<float>((ph - hh) * a);
        d = static_cast<float>((pw - b) / 2);
        c = static_cast<float>(ph - hh);
        e = static_cast<float>(hh);
    } else if (a <= pw / (ph - 2 * hh)) {
        b = static_cast<float>(pw);
        d = 0;
        c = static_cast<float>(ph - hh);
        e = static_cast<float>(pw / a + 2 * hh - ph);
    } else {
        b = static_cast<float>(pw);
        d = 0;
        c = static_cast<float>(ph - (ph - pw / a) / 2);
        e = 0;
    }
    return {NavigationBarKind::Horizontal, c, b / 8 + d, b, b / 4, e};
}

} // namespace

NavigationLayout LayoutNavigationBar(const NavigationInputs &in)
{
    if (!in.connected)
        return {};
    if (!in.showBar)
        return {NavigationBarKind::Hidden};
    if (in.panelWidth <= 0 || in.panelHeight <= 0)
        return {};
    // A frame without area, or a panel with no room for a picture above the
    // bar and its filler, has no layout; the formulas would divide by zero.
    if (in.frame.width <= 0 || in.frame.height <= 0)
        return {};
    const double a = static_cast<double>(in.frame.width) / in.frame.height;
    if (a > 1)
        return LayoutBeside(a, in.panelWidth, in.panelHeight, in.verticalWidth);
    if (in.panelHeight - 2 * in.horizonHeight <= 0)
        return {};
    return LayoutBelow(a, in.panelWidth, in.panelHeight, in.horizonHeight);
}

} // namespace pivrel
