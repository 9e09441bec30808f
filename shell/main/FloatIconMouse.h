#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QWidget;

namespace pivrel {

// The floating icon's mouse: dragging with the left button moves its window,
// a right button press asks for the tray menu, a double click for the main
// window. Watches the icon's picture; user-interface thread only.
class FloatIconMouse : public QObject {
    Q_OBJECT
public:
    explicit FloatIconMouse(QWidget *image);

    // Fired only when assigned.
    std::function<void()> OnRightButton;
    std::function<void()> OnDoubleClick;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *image_;
    bool pressed_ = false;    // left button held since a press on the picture
    bool dragging_ = false;   // that press has become a move
    bool systemMove_ = false; // the window system carries the move
    QPoint pressPoint_;       // screen point of the press
    QPoint grab_;             // the press point, relative to the window's top left
};

} // namespace pivrel
