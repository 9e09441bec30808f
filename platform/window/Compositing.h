#pragma once

class QWidget;

namespace pivrel {

// Whether a compositing manager draws the window's screen, so the window's
// transparent parts show what lies behind them. Under X11 that manager owns
// the screen's _NET_WM_CM_Sn selection; without one transparent parts are
// drawn black. True on other platforms (Wayland always composites).
// User-interface thread.
bool CompositingManagerRuns(QWidget &window);

} // namespace pivrel
