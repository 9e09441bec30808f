/*
 * Builds two layers of the right panel's stack: the network-device overlay and the dialog panel.
 * The overlay is a DevicesOverlay with its own grid, holding three 300-wide views in one cell on
 * its right edge. The views are the device list with session buttons, a waiting message and an
 * error message. The overlay, its wait and error views and the dialog panel all start hidden. The
 * dialog panel stacks a first-run autostart prompt and an update prompt. The overlay reads
 * c.WaitTitleLabel, so BuildPages must run before BuildWiFiDevicesPanel, as it does in
 * BuildMainPanel.
 */
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/Clickable.h"
#include "shell/ui/DeviceListBox.h"
#include "shell/ui/LayoutKit.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/PictureBox.h"

#include <QPlainTextEdit>

#include <algorithm>

namespace pivrel {
namespace {

// The fixed width of each of the overlay's views.
constexpr int kDevicesPaneWidth = 300;
// The pixels left between the bottom of the views and the top of the heading.
constexpr int kHeadingGap = 12;

// The network-device overlay: its views lie on its right edge and end above
// the waiting page's heading while that page shows, so the user still reads
// what to do, also where the window is too narrow to show the page beside them.
class DevicesOverlay : public Clickable<QFrame> {
public:
    // The heading is the waiting page's title label; the overlay only reads its position and
    // visibility.
    DevicesOverlay(QWidget *parent, const QWidget *heading) : Clickable<QFrame>(parent), heading_(heading) {}

protected:
    // The views' heights are recomputed whenever the overlay is shown and whenever it is resized.
    void showEvent(QShowEvent *event) override
    {
        Clickable<QFrame>::showEvent(event);
        KeepHeadingClear();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        Clickable<QFrame>::resizeEvent(event);
        KeepHeadingClear();
    }

private:
    void KeepHeadingClear()
    {
        // By default the views are as tall as the overlay.
        int bottom = height();
        // While the heading is visible, the views end kHeadingGap above its top, measured in the
        // parent's coordinates and clamped to the range 0 to the overlay's height. For example, a
        // heading top at y=180 gives 168, and a heading top at y=5 gives -7, which clamps to 0.
        if (heading_->isVisibleTo(parentWidget()))
            bottom = std::clamp(heading_->mapTo(parentWidget(), QPoint(0, 0)).y() - kHeadingGap, 0, bottom);
        // Only the direct QFrame children, which are the views, get the height; frames nested
        // inside them keep their own sizes.
        for (QWidget *view : findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly))
            view->setFixedHeight(bottom);
    }

    const QWidget *heading_;
};

// One of the overlay's three views: a 300-wide column on its right edge, from its top.
QFrame *AddDevicesView(QFrame *overlay, const char *name)
{
    QFrame *view = MakePanel(overlay, name);
    view->setProperty("look", QStringLiteral("pane"));
    view->setFixedWidth(kDevicesPaneWidth);
    // The cast relies on the overlay's grid, which Stack sets before any view is added. All views
    // share cell 0,0 with top-right alignment, so they overlap.
    static_cast<QGridLayout *>(overlay->layout())->addWidget(view, 0, 0, Qt::AlignRight | Qt::AlignTop);
    // A click inside a view is not a click on the darkened layer.
    view->setAttribute(Qt::WA_NoMousePropagation);
    return view;
}

// Fills the list view: a top row with a close button at the right, a hidden session panel, and the
// device list panel, which takes the remaining height.
void BuildDevicesContent(MainFormControls &c)
{
    QFrame *sub = c.WiFiDevicesSubPanel;
    QVBoxLayout *column = Column(sub, 0, 0);

    auto *top = new QWidget(sub);
    QHBoxLayout *topRow = Row(top, 6, 6);
    c.WiFiDevicesBackBtn = MakeButton(top, "WiFiDevicesBackBtn", QString(), "flat");
    c.WiFiDevicesBackBtn->setIcon(Icon("close"));
    c.WiFiDevicesBackBtn->setFixedSize(32, 32);
    topRow->addStretch(1);
    topRow->addWidget(c.WiFiDevicesBackBtn);
    column->addWidget(top);

    c.WiFiDevicesPlaceholder2Panel = MakePanel(sub, "WiFiDevicesPlaceholder2Panel");
    QVBoxLayout *session = Column(c.WiFiDevicesPlaceholder2Panel, 16, 8);
    c.ReconnectBtn = MakeButton(c.WiFiDevicesPlaceholder2Panel, "ReconnectBtn", QStringLiteral("Reconnect"));
    c.EnableWiFiBtn =
        MakeButton(c.WiFiDevicesPlaceholder2Panel, "EnableWiFiBtn", QStringLiteral("Switch to network debugging"));
    c.DisableWiFiBtn =
        MakeButton(c.WiFiDevicesPlaceholder2Panel, "DisableWiFiBtn", QStringLiteral("Switch back to USB"));
    c.DisableWiFiBtn->hide();
    c.WiFiNotFoundLabel = MakeLabel(c.WiFiDevicesPlaceholder2Panel, "WiFiNotFoundLabel",
                                    QStringLiteral("The phone is not on a wireless network."), "settings4");
    c.WiFiNotFoundLabel->hide();
    // The casts give the initializer list one element type.
    for (QWidget *w : {static_cast<QWidget *>(c.ReconnectBtn), static_cast<QWidget *>(c.EnableWiFiBtn),
                       static_cast<QWidget *>(c.DisableWiFiBtn), static_cast<QWidget *>(c.WiFiNotFoundLabel)})
        session->addWidget(w);
    // The session panel starts hidden, as do its Disable button and not-found label.
    c.WiFiDevicesPlaceholder2Panel->hide();
    column->addWidget(c.WiFiDevicesPlaceholder2Panel);

    c.WiFiDevicesPlaceholder3Panel = MakePanel(sub, "WiFiDevicesPlaceholder3Panel");
    QVBoxLayout *list = Column(c.WiFiDevicesPlaceholder3Panel, 16, 10);
    c.WiFiDevicesTitleLabel = MakeLabel(c.WiFiDevicesPlaceholder3Panel, "WiFiDevicesTitleLabel",
                                        QStringLiteral("Network devices"), "heading3");
    list->addWidget(c.WiFiDevicesTitleLabel);
    c.WiFiDevicesListBox = new DeviceListBox(c.WiFiDevicesPlaceholder3Panel);
    // A stretch of 1 lets the list box take the list panel's spare height.
    list->addWidget(c.WiFiDevicesListBox, 1);
    column->addWidget(c.WiFiDevicesPlaceholder3Panel, 1);
}

// A view of the overlay: a picture, an optional activity indicator, a text and one button, centred.
struct MessageView {
    // Filled by BuildMessageView; the caller copies both pointers into the controls.
    PictureBox *image = nullptr;
    QPushButton *button = nullptr;
};

// Lays out a centred column: the picture, the indicator only when it is not nullptr, a centred
// label and a button. It then hides the view and returns the picture and the button.
MessageView BuildMessageView(QFrame *view, const char *imageName, const char *picture, BusyIndicator *indicator,
                             const char *textName, const QString &text, const char *buttonName, const QString &caption)
{
    QVBoxLayout *column = Column(view, 20, 14);
    column->setAlignment(Qt::AlignCenter);
    MessageView made;
    made.image = MakePicture(view, imageName, picture, QSize(200, 160));
    column->addWidget(made.image, 0, Qt::AlignHCenter);
    if (indicator != nullptr)
        column->addWidget(indicator, 0, Qt::AlignHCenter);
    QLabel *label = MakeLabel(view, textName, text, "settings3");
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label);
    made.button = MakeButton(view, buttonName, caption);
    column->addWidget(made.button, 0, Qt::AlignHCenter);
    view->hide();
    return made;
}

void BuildDevicesWait(MainFormControls &c)
{
    // The indicator is created with the wait view as its parent, before BuildMessageView places
    // it.
    c.SwitchWiFiAni = new BusyIndicator(c.WiFiDevicesWaitPanel);
    c.SwitchWiFiAni->setObjectName(QStringLiteral("SwitchWiFiAni"));
    const MessageView view = BuildMessageView(
        c.WiFiDevicesWaitPanel, "WiFiDevicesWaitImage", "samenetwork", c.SwitchWiFiAni, "WiFiDevicesWaitLabel",
        QStringLiteral("Keep the phone and this computer on the same local network."), "WiFiDevicesWaitCancelBtn",
        QStringLiteral("Cancel"));
    c.WiFiDevicesWaitImage = view.image;
    c.WiFiDevicesWaitCancelBtn = view.button;
}

void BuildDevicesError(MainFormControls &c)
{
    const MessageView view = BuildMessageView(
        c.WiFiDevicesErrorPanel, "WiFiDevicesErrorImage", "networkissue", nullptr, "WiFiDevicesErrorLabel",
        QStringLiteral("The phone could not be reached. Put it on the same local network as this computer."),
        "WiFiDevicesCloseBtn", QStringLiteral("Close"));
    c.WiFiDevicesErrorImage = view.image;
    c.WiFiDevicesCloseBtn = view.button;
}

void BuildFirstTime(QFrame *panel, MainFormControls &c)
{
    QVBoxLayout *column = Column(panel, 24, 16);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(MakePicture(panel, "FirstTimeImage", "pivrel", QSize(120, 120)), 0, Qt::AlignHCenter);
    QLabel *title = MakeLabel(panel, "FirstTimeTitleLabel", QStringLiteral("Welcome to Pivrel"), "heading1");
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    QLabel *text = MakeLabel(panel, "FirstTimeInfoLabel",
                             QStringLiteral("Start Pivrel when you log in, so your phone is ready whenever you plug "
                                            "it in?"),
                             "settings2");
    text->setAlignment(Qt::AlignHCenter);
    // A fixed width of 460 makes the question wrap to the same width however wide the panel is.
    text->setFixedWidth(460);
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    c.FirstTimeSkipAutoStartBtn = MakeButton(panel, "FirstTimeSkipAutoStartBtn", QStringLiteral("Not now"));
    c.FirstTimeEnableAutoStartBtn =
        MakeButton(panel, "FirstTimeEnableAutoStartBtn", QStringLiteral("Start with the desktop"));
    buttons->addWidget(c.FirstTimeSkipAutoStartBtn);
    buttons->addWidget(c.FirstTimeEnableAutoStartBtn);
    column->addLayout(buttons);
    // Centres the row of buttons within the column.
    column->setAlignment(buttons, Qt::AlignHCenter);
}

void BuildUpdate(QFrame *panel, MainFormControls &c)
{
    QVBoxLayout *column = Column(panel, 24, 14);
    column->setAlignment(Qt::AlignCenter);
    c.UpdateImage = MakePicture(panel, "UpdateImage", "update", QSize(160, 160));
    column->addWidget(c.UpdateImage, 0, Qt::AlignHCenter);
    QLabel *title = MakeLabel(panel, "UpdateTitleLabel", QStringLiteral("A new version is ready"), "heading1");
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    c.UpdateMemo = new QPlainTextEdit(panel);
    c.UpdateMemo->setObjectName(QStringLiteral("UpdateMemo"));
    // The release notes are shown read-only in a fixed 460 by 160 box.
    c.UpdateMemo->setReadOnly(true);
    c.UpdateMemo->setFixedSize(460, 160);
    column->addWidget(c.UpdateMemo, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    c.SkipThisBtn = MakeButton(panel, "SkipThisBtn", QStringLiteral("Skip this version"));
    c.NotNowBtn = MakeButton(panel, "NotNowBtn", QStringLiteral("Not now"));
    c.UpdateBtn = MakeButton(panel, "UpdateBtn", QStringLiteral("Update"));
    buttons->addWidget(c.SkipThisBtn);
    buttons->addWidget(c.NotNowBtn);
    buttons->addWidget(c.UpdateBtn);
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignHCenter);
}

} // namespace

void BuildWiFiDevicesPanel(QWidget *rightPanel, QGridLayout *stack, MainFormControls &c)
{
    // Needs c.WaitTitleLabel, which BuildPages creates.
    c.WiFiDevicesPanel = new DevicesOverlay(rightPanel, c.WaitTitleLabel);
    c.WiFiDevicesPanel->setObjectName(QStringLiteral("WiFiDevicesPanel"));
    c.WiFiDevicesPanel->setAttribute(Qt::WA_StyledBackground);
    // Gives the overlay the grid layout that AddDevicesView casts to.
    Stack(c.WiFiDevicesPanel);
    c.WiFiDevicesSubPanel = AddDevicesView(c.WiFiDevicesPanel, "WiFiDevicesSubPanel");
    BuildDevicesContent(c);
    c.WiFiDevicesWaitPanel = AddDevicesView(c.WiFiDevicesPanel, "WiFiDevicesWaitPanel");
    BuildDevicesWait(c);
    c.WiFiDevicesErrorPanel = AddDevicesView(c.WiFiDevicesPanel, "WiFiDevicesErrorPanel");
    BuildDevicesError(c);
    c.WiFiDevicesPanel->hide();
    AddStackedLayer(stack, c.WiFiDevicesPanel);
}

void BuildDialogPanel(QWidget *rightPanel, QGridLayout *stack, MainFormControls &c)
{
    c.DialogPanel = MakePanel(rightPanel, "DialogPanel");
    QGridLayout *dialogs = Stack(c.DialogPanel);
    // Both prompts become pages of the dialog panel's own grid.
    c.FirstTimePanel = AddStackedPage(c.DialogPanel, dialogs, "FirstTimePanel");
    BuildFirstTime(c.FirstTimePanel, c);
    c.UpdatePanel = AddStackedPage(c.DialogPanel, dialogs, "UpdatePanel");
    BuildUpdate(c.UpdatePanel, c);
    c.DialogPanel->hide();
    AddStackedLayer(stack, c.DialogPanel);
}

} // namespace pivrel
