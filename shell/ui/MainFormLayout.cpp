/*
 * Builds the main window's top panel and its side pane, storing every control in the shared
 * MainFormControls. BuildMainPanel puts a MainPanelFrame into the form's column. It stacks the
 * remote, page, network-device and dialog layers into one grid in the right panel, then adds the
 * settings panel, the side pane, the popups and a feedback timer. BuildSidePane fills the pane's
 * column from top to bottom: the master button, a checkable navigation group, a stretch, an action
 * group and two buttons. The frame reads RightPanel and SettingsPanel on every resize, so both
 * must be set before it is first resized.
 */
#include "shell/ui/MainFormLayout.h"

#include "shell/ui/LayoutKit.h"
#include "shell/ui/SidePane.h"

#include <QResizeEvent>
#include <QTimer>

namespace pivrel {
namespace {

// Lays the page area out beside the collapsed side pane and lets the settings
// panel fill the whole window; the side pane places itself.
class MainPanelFrame : public QFrame {
public:
    // Keeps a reference to the controls rather than a copy, so it sees the panels that
    // BuildMainPanel assigns after the frame exists.
    MainPanelFrame(QWidget *parent, MainFormControls &c) : QFrame(parent), c_(c) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QFrame::resizeEvent(event);
        // The right panel starts at the collapsed pane width, which leaves that strip on the left
        // free for the side pane.
        c_.RightPanel->setGeometry(SidePane::kCollapsedWidth, 0, width() - SidePane::kCollapsedWidth, height());
        // The settings panel covers the whole frame, on top of the right panel.
        c_.SettingsPanel->setGeometry(rect());
    }

private:
    MainFormControls &c_;
};

// Makes a 40-high icon button with the "cell" look, appends it to the pane's column and returns it
// so the caller can store it in the controls.
QPushButton *AddPaneButton(QFrame *leftPanel, QVBoxLayout *column, const char *name, const char *icon,
                           const QString &text)
{
    QPushButton *button = MakeButton(leftPanel, name, text, "cell");
    button->setIcon(CellIcon(icon));
    button->setIconSize(kCellIconSize);
    button->setFixedHeight(40);
    column->addWidget(button);
    return button;
}

} // namespace

void BuildMainPanel(QWidget *form, MainFormControls &c)
{
    auto *mainPanel = new MainPanelFrame(form, c);
    mainPanel->setObjectName(QStringLiteral("MainPanel"));
    mainPanel->setAttribute(Qt::WA_StyledBackground);
    c.MainPanel = mainPanel;
    Column(form)->addWidget(mainPanel);

    c.RightPanel = MakePanel(mainPanel, "RightPanel");
    // The next four builders all add their layers to this one grid.
    QGridLayout *pages = Stack(c.RightPanel);
    BuildRemotePanel(c.RightPanel, pages, c);
    BuildPages(c.RightPanel, pages, c);
    BuildWiFiDevicesPanel(c.RightPanel, pages, c);
    BuildDialogPanel(c.RightPanel, pages, c);

    // Qt stacks children created later above earlier siblings, so the settings panel lies over the
    // right panel and the side pane lies over both.
    BuildSettingsPanel(mainPanel, c);
    BuildSidePane(mainPanel, c);
    // Must run after BuildSidePane, because the More popup is placed against MoreBtn.
    BuildPopups(form, c);

    c.FeedbackTimer = new QTimer(form);
    c.FeedbackTimer->setObjectName(QStringLiteral("FeedbackTimer"));
    // The interval is 60000 ms, one minute; the timer is not started here.
    c.FeedbackTimer->setInterval(60000);
}

void BuildSidePane(QWidget *mainPanel, MainFormControls &c)
{
    c.MultiView = new SidePane(mainPanel);
    c.MultiView->setObjectName(QStringLiteral("MultiView"));
    c.LeftPanel = MakePanel(c.MultiView, "LeftPanel");
    c.MultiView->SetContent(c.LeftPanel);
    QVBoxLayout *column = Column(c.LeftPanel);

    // The master button has no text and is handed to the side pane.
    c.MasterBtn = AddPaneButton(c.LeftPanel, column, "MasterBtn", "master", QString());
    c.MultiView->SetMasterButton(c.MasterBtn);
    column->addSpacing(40);

    c.BtnGroup = MakeButtonGroup(c.LeftPanel, "BtnGroup", QBoxLayout::TopToBottom);
    c.RemoteBtn = AddGroupCell(c.BtnGroup, "RemoteBtn", "remote", QStringLiteral("Screen"), QSize(0, 40));
    c.RemoteBtn->setCheckable(true);
    c.RemoteBtn->setAutoExclusive(true);
    // Screen starts checked; autoExclusive unchecks the other checkable cells that share its
    // parent when one is checked.
    c.RemoteBtn->setChecked(true);
    c.PictureBtn = AddGroupCell(c.BtnGroup, "PictureBtn", "picture", QStringLiteral("Pictures"), QSize(0, 40));
    c.NotificationBtn =
        AddGroupCell(c.BtnGroup, "NotificationBtn", "notification", QStringLiteral("Notifications"), QSize(0, 40));
    // The Pictures and Notifications cells start hidden, and the whole group is hidden below.
    for (QPushButton *cell : {c.PictureBtn, c.NotificationBtn}) {
        cell->setCheckable(true);
        cell->setAutoExclusive(true);
        cell->hide();
    }
    c.BtnGroup->hide();
    column->addWidget(c.BtnGroup);
    // This stretch pushes the action group and the last two buttons to the bottom of the pane.
    column->addStretch(1);

    c.ActionBtnGroup = MakeButtonGroup(c.LeftPanel, "ActionBtnGroup", QBoxLayout::TopToBottom);
    c.PowerBtn = AddGroupCell(c.ActionBtnGroup, "PowerBtn", "power", QStringLiteral("Power"), QSize(0, 40));
    c.TurnOffScreenBtn = AddGroupCell(c.ActionBtnGroup, "TurnOffScreenBtn", "turnoffscreen",
                                      QStringLiteral("Turn screen off"), QSize(0, 40));
    c.RotateScreenBtn =
        AddGroupCell(c.ActionBtnGroup, "RotateScreenBtn", "rotate", QStringLiteral("Rotate"), QSize(0, 40));
    c.MoreBtn = AddGroupCell(c.ActionBtnGroup, "MoreBtn", "more", QStringLiteral("More"), QSize(0, 40));
    column->addWidget(c.ActionBtnGroup);
    c.DeviceManagerBtn =
        AddPaneButton(c.LeftPanel, column, "DeviceManagerBtn", "devicemanager", QStringLiteral("Network devices"));
    c.SettingsBtn = AddPaneButton(c.LeftPanel, column, "SettingsBtn", "settings", QStringLiteral("Settings"));
}

} // namespace pivrel
