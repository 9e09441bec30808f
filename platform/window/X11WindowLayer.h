#pragma once

#include "platform/window/WindowLayer.h"

#include <QObject>

namespace pivrel {

// The X11 stay-on-top layer: the window manager's _NET_WM_STATE_ABOVE state.
// A shown window asks the window manager by a client message to the root
// window; a window about to be shown carries the state in its own property,
// which the window manager reads when it maps the window.
class X11WindowLayer : public QObject, public WindowLayer {
public:
    void SetAbove(QWidget &window, bool above) override;

protected:
    // Writes the wanted state again just before a window is shown: the window
    // manager drops the state of a window that was hidden.
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace pivrel
