/*
 * Applies stay-on-top through the platform window layer and hands out one process-wide instance.
 */
#include "shell/ui/ZOrder.h"

#include "platform/window/WindowLayer.h"

#include <QWidget>

namespace pivrel {

void StayOnTopZOrder::SetTopmost(QWidget *window, bool topmost)
{
    // A null window is ignored.
    if (window != nullptr)
        DesktopWindowLayer().SetAbove(*window, topmost);
}

ZOrder &DesktopZOrder()
{
    // Function-local static: built on the first call, and the same object is returned after that.
    static StayOnTopZOrder zorder;
    return zorder;
}

} // namespace pivrel
