/*
 * Opens a frameless popup either above its placement target or at its placement rectangle, and
 * emits Opened and Closed when it is shown and hidden.
 */
#include "shell/ui/Popup.h"

#include <QAbstractButton>

namespace pivrel {

Popup::Popup(QWidget *parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_StyledBackground);
}

void Popup::Open()
{
    // Resizing first makes height() final before the popup is placed above the target.
    adjustSize();
    if (target_) {
        const QPoint topLeft = target_->mapToGlobal(QPoint(0, 0));
        // The bottom edge meets the target's top; for example, a target at y=500 and a height of
        // 120 put the popup's top at y=380.
        move(topLeft.x(), topLeft.y() - height());
    } else {
        // With no valid rectangle, the popup keeps its current position and its adjusted size.
        setGeometry(rectangle_.isValid() ? rectangle_ : QRect(pos(), size()));
    }
    show();
    raise();
}

void Popup::CloseOnClick(QAbstractButton *entry)
{
    connect(entry, &QAbstractButton::clicked, this, &Popup::ClosePopup);
}

void Popup::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    Q_EMIT Opened();
}

void Popup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT Closed();
}

} // namespace pivrel
