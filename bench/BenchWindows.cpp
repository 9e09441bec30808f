/*
 * Looks up bench windows by name and works out, for one window, the page the session's panel fills
 * and the image control's pixels once a frame of a given size shows. PanelSize takes the collapsed
 * side pane off a main window; CanvasArea starts from that panel and, for a main window only,
 * takes the navigation bar's filler off the axis the layout chose.
 */
#include "bench/BenchWindows.h"

#include "platform/math/Rounding.h"
#include "session/navigation/NavigationLayout.h"
#include "session/ui/RemotePanelWidget.h"

namespace pivrel::bench {

const BenchWindow *FindBenchWindow(const std::string &name)
{
    for (const BenchWindow &window : kBenchWindows)
        if (name == window.name)
            return &window;
    return nullptr;
}

PictureSize PanelSize(const BenchWindow &window)
{
    // For example, the 1036x716 main window gives a 996x716 panel, while area440x960 stays
    // 440x960.
    return window.mainWindow ? PictureSize{window.size.Width - kSidePaneWidth, window.size.Height} : window.size;
}

PictureSize CanvasArea(const BenchWindow &window, PictureSize frame)
{
    const PictureSize panel = PanelSize(window);
    if (!window.mainWindow)
        return panel;
    const NavigationLayout layout = LayoutNavigationBar({true,
                                                         true,
                                                         static_cast<double>(panel.Width),
                                                         static_cast<double>(panel.Height),
                                                         RemotePanelWidget::kBarThickness,
                                                         RemotePanelWidget::kBarThickness,
                                                         {frame.Width, frame.Height}});
    const int filler = RoundHalfEven(layout.filler);
    switch (layout.kind) {
    case NavigationBarKind::Vertical:
        return {panel.Width - filler, panel.Height};
    case NavigationBarKind::Horizontal:
        return {panel.Width, panel.Height - filler};
    // Any other kind of bar leaves the whole panel to the image control.
    default:
        return panel;
    }
}

} // namespace pivrel::bench
