/*
 * Builds the settings page: a narrow column with a back button at the left, and a scroll area
 * holding a fixed-width list of headed lines. Each line has a title and an optional hint beside a
 * switch, slider or button. The SettingsList helper appends everything to one vertical layout on
 * its owner, so the order of calls is the order on screen, and End must come last. Every control
 * it creates is stored in MainFormControls, and the panel starts hidden.
 */
#include "shell/ui/Clickable.h"
#include "shell/ui/LayoutKit.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/Switch.h"

#include <QScrollArea>
#include <QSlider>

namespace pivrel {
namespace {

// The list keeps this width whatever the viewport's width; because it is aligned left, extra room
// stays to its right.
constexpr int kListWidth = 560;

// Appends headings and lines to the column layout on owner. Every widget it creates is a child of
// owner or of a line under it, so Qt parenting owns them and the helper may go out of scope after
// building.
class SettingsList {
public:
    explicit SettingsList(QWidget *owner) : owner_(owner), column_(Column(owner, 0, 12)) {}

    void Heading(const char *name, const QString &text)
    {
        // Adds 18 px on top of the column's own spacing before each heading, to separate sections.
        column_->addSpacing(18);
        column_->addWidget(MakeLabel(owner_, name, text, "heading3"));
    }

    // A line with a title and hint on the left and a control on the right.
    void Line(const char *titleName, const QString &title, const QString &hint, QWidget *control)
    {
        // The text column takes stretch 1 and absorbs extra width, so the control keeps its own
        // size at the right edge, centred vertically.
        auto *line = new QWidget(owner_);
        QHBoxLayout *row = Row(line, 0, 16);
        auto *texts = new QWidget(line);
        QVBoxLayout *textColumn = Column(texts, 0, 2);
        textColumn->addWidget(MakeLabel(texts, titleName, title, "settings1"));
        // With an empty hint only the title shows. The hint label gets no object name.
        if (!hint.isEmpty())
            textColumn->addWidget(MakeLabel(texts, nullptr, hint, "settings4"));
        row->addWidget(texts, 1);
        // The Add methods create controls with owner as parent; reparenting to the line puts the
        // control under this row before the row layout takes it.
        control->setParent(line);
        row->addWidget(control, 0, Qt::AlignVCenter);
        column_->addWidget(line);
    }

    // name goes to the control and titleName to its title label, so each can be found by object
    // name.
    Switch *AddSwitch(const char *name, const char *titleName, const QString &title, const QString &hint)
    {
        auto *control = new Switch(owner_);
        control->setObjectName(QString::fromLatin1(name));
        Line(titleName, title, hint, control);
        return control;
    }

    QSlider *AddTrackBar(const char *name, const char *titleName, const QString &title, const QString &hint)
    {
        auto *bar = new QSlider(Qt::Horizontal, owner_);
        bar->setObjectName(QString::fromLatin1(name));
        // Nine notches, 0 to 8; the arrow and page keys both move one notch. The slider starts at
        // 1.
        bar->setRange(0, 8);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setTickInterval(1);
        bar->setTickPosition(QSlider::TicksBelow);
        bar->setValue(1);
        bar->setFixedWidth(200);
        Line(titleName, title, hint, bar);
        return bar;
    }

    // look defaults to "button"; the adb row passes "warning".
    QPushButton *AddButton(const char *name, const char *titleName, const QString &title, const QString &hint,
                           const QString &caption, const char *look = "button")
    {
        QPushButton *button = MakeButton(owner_, name, caption, look);
        Line(titleName, title, hint, button);
        return button;
    }

    void Add(QWidget *widget) { column_->addWidget(widget); }
    // The stretch pushes all lines to the top, so lines added after End would sit below it.
    void End() { column_->addStretch(1); }

private:
    QWidget *owner_;
    QVBoxLayout *column_;
};

} // namespace

void BuildSettingsPanel(QWidget *mainPanel, MainFormControls &c)
{
    c.SettingsPanel = MakePanel(mainPanel, "SettingsPanel");
    QHBoxLayout *row = Row(c.SettingsPanel);
    // A 60 px column holding the 40×40 back button; the stretch under the button keeps it at the
    // top.
    auto *margin = new QWidget(c.SettingsPanel);
    margin->setFixedWidth(60);
    QVBoxLayout *marginColumn = Column(margin, 10, 0);
    c.SettingsBackBtn = MakeButton(margin, "SettingsBackBtn", QString(), "flat");
    c.SettingsBackBtn->setIcon(Icon("back"));
    c.SettingsBackBtn->setIconSize(QSize(22, 22));
    c.SettingsBackBtn->setFixedSize(40, 40);
    marginColumn->addWidget(c.SettingsBackBtn);
    marginColumn->addStretch(1);
    row->addWidget(margin);

    c.SettingsScrollBox = new QScrollArea(c.SettingsPanel);
    c.SettingsScrollBox->setObjectName(QStringLiteral("SettingsScrollBox"));
    c.SettingsScrollBox->setFrameShape(QFrame::NoFrame);
    // The scroll area resizes content to its viewport. The list inside keeps its fixed width, so
    // only height decides scrolling.
    c.SettingsScrollBox->setWidgetResizable(true);
    row->addWidget(c.SettingsScrollBox, 1);

    // Created without a parent; setWidget at the end hands it to the scroll area.
    QFrame *content = MakePanel(nullptr, "SettingsListPanel");
    auto *list = new QWidget(content);
    list->setFixedWidth(kListWidth);
    Row(content, 0, 0)->addWidget(list, 0, Qt::AlignLeft | Qt::AlignTop);
    SettingsList s(list);
    // Runs after SettingsList is built because the list's layout comes from its constructor. It
    // gives 10 px above the title and 30 px below the last line.
    list->layout()->setContentsMargins(0, 10, 0, 30);
    s.Add(MakeLabel(list, "SettingsTitleLabel", QStringLiteral("Settings"), "heading1"));

    s.Heading("ConnectionHeadingLabel", QStringLiteral("Connection"));
    c.TurnOffSwitch = s.AddSwitch("TurnOffSwitch", "TurnOffTitleLabel", QStringLiteral("Turn the phone's screen off"),
                                  QStringLiteral("The phone's own screen goes dark while it is mirrored."));
    c.UsbQualityTrackBar = s.AddTrackBar("UsbQualityTrackBar", "UsbQualityTitleLabel", QStringLiteral("USB quality"),
                                         QStringLiteral("Higher quality needs a faster link."));
    c.WiFiQualityTrackBar =
        s.AddTrackBar("WiFiQualityTrackBar", "WiFiQualityTitleLabel", QStringLiteral("Network quality"),
                      QStringLiteral("Lower it when the picture stutters over the network."));

    s.Heading("ControlHeadingLabel", QStringLiteral("Control"));
    c.ShowNavigationSwitch =
        s.AddSwitch("ShowNavigationSwitch", "ShowNavigationTitleLabel", QStringLiteral("Show the navigation bar"),
                    QStringLiteral("Back, home and app switch beside the phone's screen."));

    s.Heading("GeneralHeadingLabel", QStringLiteral("General"));
    c.AutoStartSwitch = s.AddSwitch("AutoStartSwitch", "AutoStartTitleLabel", QStringLiteral("Start with the desktop"),
                                    QStringLiteral("Pivrel waits in the tray, ready when you plug a phone in."));
    c.StayOnTopSwitch = s.AddSwitch("StayOnTopSwitch", "StayOnTopTitleLabel", QStringLiteral("Stay on top"),
                                    QStringLiteral("Keep the window above other windows, except when maximised."));
    c.ShowFloatingIconSwitch =
        s.AddSwitch("ShowFloatingIconSwitch", "ShowFloatingIconTitleLabel", QStringLiteral("Show the floating icon"),
                    QStringLiteral("A small icon on the desktop that opens Pivrel."));
    c.KillAdbBtn = s.AddButton("KillAdbBtn", "KillAdbTitleLabel", QStringLiteral("Stop adb"),
                               QStringLiteral("Ends every running adb program when a phone is stuck."),
                               QStringLiteral("Stop adb"), "warning");
    // The tooltip adds what the hint leaves out: adb programs started by other tools are ended
    // too.
    c.KillAdbBtn->setToolTip(QStringLiteral("Ends every adb program you run, also those other tools use."));

    s.Heading("AboutHeadingLabel", QStringLiteral("About"));
    // Added with Add rather than Line, so it has no title column or control.
    c.AboutSettingsInfoLabel = MakeLabel(list, "AboutSettingsInfoLabel", QStringLiteral("Pivrel"), "settings1");
    s.Add(c.AboutSettingsInfoLabel);
    // Created without text; the "link" look and the hand cursor are all that mark it as clickable.
    c.AboutWebsiteLabel = new Clickable<QLabel>(list);
    c.AboutWebsiteLabel->setObjectName(QStringLiteral("AboutWebsiteLabel"));
    c.AboutWebsiteLabel->setProperty("look", QStringLiteral("link"));
    c.AboutWebsiteLabel->setCursor(Qt::PointingHandCursor);
    s.Add(c.AboutWebsiteLabel);
    c.FeedbackBtn =
        s.AddButton("FeedbackBtn", "FeedbackTitleLabel", QStringLiteral("Feedback"),
                    QStringLiteral("Tell us what works and what does not."), QStringLiteral("Send feedback"));
    c.CheckUpdateBtn =
        s.AddButton("CheckUpdateBtn", "CheckUpdateTitleLabel", QStringLiteral("Updates"),
                    QStringLiteral("Look for a newer version now."), QStringLiteral("Check for updates"));
    s.End();
    c.SettingsScrollBox->setWidget(content);
    // The page is fully built but starts hidden.
    c.SettingsPanel->hide();
}

} // namespace pivrel
