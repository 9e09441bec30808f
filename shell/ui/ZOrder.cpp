#include "shell/ui/ZOrder.h"

#include <QWidget>

namespace pivrel {

void StayOnTopZOrder::SetTopmost(QWidget *window, bool topmost)
{
    if (window == nullptr || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost)
        return;
    // Changing a window flag recreates the native window hidden, so show it again in place.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible)
        window->show();
}

ZOrder &DesktopZOrder()
{
    static StayOnTopZOrder zorder;
    return zorder;
}

} // namespace pivrel
