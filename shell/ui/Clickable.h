#pragma once

#include <QMouseEvent>

#include <functional>

namespace pivrel {

// A control that reports a click: a left-button press and release over it.
template <class Base> class Clickable : public Base {
public:
    using Base::Base;

    // Fired only when assigned.
    std::function<void()> OnClick;

protected:
    // Taking the press makes the release come here, not to a parent.
    void mousePressEvent(QMouseEvent *event) override
    {
        Base::mousePressEvent(event);
        if (event->button() == Qt::LeftButton)
            event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        Base::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && this->rect().contains(event->position().toPoint()) && OnClick)
            OnClick();
    }
};

} // namespace pivrel
