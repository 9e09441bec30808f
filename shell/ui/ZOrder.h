#pragma once

class QWidget;

namespace pivrel {

// Puts a window above all normal windows or takes it out of that layer; only
// the z-order changes, never the place or size.
class ZOrder {
public:
    virtual ~ZOrder() = default;
    virtual void SetTopmost(QWidget *window, bool topmost) = 0;
};

// The desktop's stay-on-top layer, as a state of the existing native window.
class StayOnTopZOrder : public ZOrder {
public:
    void SetTopmost(QWidget *window, bool topmost) override;
};

// The one the client uses.
ZOrder &DesktopZOrder();

} // namespace pivrel
