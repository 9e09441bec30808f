/*
 * Builds the picture area. The image control takes the stretch of a row whose right end is the arm
 * filler, and that row takes the stretch of a column whose bottom is the foot filler. The two
 * navigation bars are children that sit outside any layout. Everything but the image control
 * starts hidden, and BindRemotePanel then passes the form and each child to the session object.
 */
#include "RemotePanelWidget.h"

#include "session/RemoteScreen.h"
#include "session/ui/NavigationButtonGroup.h"
#include "session/ui/RemoteCanvasWidget.h"

#include <QBoxLayout>

namespace pivrel {

RemotePanelWidget::RemotePanelWidget(QWidget *parent)
    : QWidget(parent), canvas_(new RemoteCanvasWidget(this)), footPanel_(new QWidget(this)),
      armPanel_(new QWidget(this)), horizonAction_(new NavigationButtonGroup(Qt::Horizontal, kBarThickness, this)),
      verticalAction_(new NavigationButtonGroup(Qt::Vertical, kBarThickness, this))
{
    canvas_->setObjectName(QStringLiteral("RemoteCanvas"));
    footPanel_->setObjectName(QStringLiteral("FootPanel"));
    armPanel_->setObjectName(QStringLiteral("ArmPanel"));
    horizonAction_->setObjectName(QStringLiteral("HorizonAction"));
    verticalAction_->setObjectName(QStringLiteral("VerticalAction"));

    // Fixed sizes keep each filler at the bar thickness across its narrow side, whatever room the
    // layout offers.
    footPanel_->setFixedHeight(kBarThickness);
    armPanel_->setFixedWidth(kBarThickness);

    // Fillers at the right and bottom shrink the image control's area; the bars
    // are not in the layout and sit above the image control.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Stretch 1 gives the canvas every pixel the shown fillers leave; a hidden filler takes no
    // room, so the canvas fills the whole panel until one is shown.
    row->addWidget(canvas_, 1);
    row->addWidget(armPanel_);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row, 1);
    column->addWidget(footPanel_);

    footPanel_->hide();
    armPanel_->hide();
    horizonAction_->hide();
    verticalAction_->hide();
    // raise puts the bars on top of their siblings' stacking order, over the canvas, once they are
    // shown.
    horizonAction_->raise();
    verticalAction_->raise();
}

void BindRemotePanel(TRemote &remote, QWidget &form, RemotePanelWidget &panel)
{
    remote.SetForm(&form);
    remote.SetRemoteCanvas(panel.Canvas());
    remote.SetRemotePanel(&panel);
    remote.SetFootPanel(panel.FootPanel());
    remote.SetArmPanel(panel.ArmPanel());
    remote.SetHorizonAction(panel.HorizonAction());
    remote.SetVerticalAction(panel.VerticalAction());
}

} // namespace pivrel
