#pragma once

class QWidget;

namespace pivrel {

// The desktop's stay-on-top layer of a top-level window. The layer is a state
// of the existing native window, so the window is never recreated: its place,
// size, maximised state and contents stay as they are. User-interface thread only.
class WindowLayer {
public:
    virtual ~WindowLayer() = default;
    // Puts the window above normal windows, or takes it out of that layer. A
    // hidden window gets the state when it is next shown; the state is kept
    // over hiding and showing the window again.
    virtual void SetAbove(QWidget &window, bool above) = 0;
};

// The one of the running window system: X11 under the xcb platform; one that
// changes nothing elsewhere (the offscreen platform, say).
WindowLayer &DesktopWindowLayer();

} // namespace pivrel
