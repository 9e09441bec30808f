#include "shell/main/FloatIconMouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace pivrel {

FloatIconMouse::FloatIconMouse(QWidget *image) : QObject(image), image_(image) { image->installEventFilter(this); }

bool FloatIconMouse::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != image_)
        return false;
    QWidget *window = image_->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressed_ = true;
            dragging_ = false;
            systemMove_ = false;
            pressPoint_ = mouse->globalPosition().toPoint();
            grab_ = mouse->globalPosition().toPoint() - window->frameGeometry().topLeft();
        } else if (mouse->button() == Qt::RightButton && OnRightButton) {
            OnRightButton();
        }
        return false;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!pressed_ || systemMove_ || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint point = mouse->globalPosition().toPoint();
        // The move starts only once the mouse has really moved, so a double
        // click still arrives. The window follows the mouse from that first
        // motion on; only where a program cannot place its windows (Wayland)
        // does the window system carry the move, which an X window manager
        // would start from the pointer's present place, a step behind it.
        if (!dragging_) {
            if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance())
                return false;
            dragging_ = true;
            if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland")) &&
                window->windowHandle() != nullptr && window->windowHandle()->startSystemMove()) {
                systemMove_ = true;
                return false;
            }
        }
        window->move(point - grab_);
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            pressed_ = false;
        return false;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && OnDoubleClick)
            OnDoubleClick();
        return false;
    default:
        return false;
    }
}

} // namespace pivrel
