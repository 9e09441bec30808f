/*
 * Keeps a pane pinned to the top-left of its parent at the parent's full height: 40 px wide when
 * collapsed, 250 px when open. An event filter on the parent re-places it on every parent resize.
 * The content is always set 250 px wide, so the collapsed pane shows only its left strip.
 */
#include "shell/ui/SidePane.h"

#include <QAbstractButton>
#include <QEvent>

namespace pivrel {

SidePane::SidePane(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    // The parent must not be null: the filter is installed on it, and Place reads
    // parentWidget()->height().
    parent->installEventFilter(this);
    Place();
}

void SidePane::SetContent(QWidget *content)
{
    content_ = content;
    Place();
}

void SidePane::SetMasterButton(QAbstractButton *button)
{
    // Each click toggles the pane between open and collapsed.
    connect(button, &QAbstractButton::clicked, this, [this] { IsShowed() ? HideMaster() : ShowMaster(); });
}

void SidePane::ShowMaster()
{
    showed_ = true;
    Place();
    // Raising keeps the open pane above the siblings it now overlaps.
    raise();
}

void SidePane::HideMaster()
{
    showed_ = false;
    Place();
}

bool SidePane::eventFilter(QObject *watched, QEvent *event)
{
    // Only the parent's resizes re-place the pane, and the event is always passed on.
    if (watched == parent() && event->type() == QEvent::Resize)
        Place();
    return QFrame::eventFilter(watched, event);
}

void SidePane::Place()
{
    setGeometry(0, 0, showed_ ? kWidth : kCollapsedWidth, parentWidget()->height());
    if (content_ != nullptr)
        content_->setGeometry(0, 0, kWidth, height());
}

} // namespace pivrel
