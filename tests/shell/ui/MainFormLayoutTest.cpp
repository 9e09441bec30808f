/*
 * Checks how TMainForm builds its controls. Each named control must exist exactly once, be the
 * same object as its MainFormControls member, and start with the expected own visibility flag.
 * Further tests cover the first values of the settings controls, the loaded pictures, sizes and
 * placement before and after a resize, the network-device overlay over the waiting page at two
 * window sizes, and the stacking order of pages and overlays. Z-order calls go to a recorder, so
 * no real window changes layer.
 */
#include "shell/ui/MainForm.h"

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/DeviceListBox.h"
#include "shell/ui/PictureBox.h"
#include "shell/ui/Popup.h"
#include "shell/ui/SidePane.h"
#include "shell/ui/Switch.h"
#include "tests/shell/ui/RecordingZOrder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

namespace pivrel {
namespace {

// Z-order changes are recorded and go nowhere.
using NoZOrder = test::RecordingZOrder;

// One control: name is both its object name and its member name, and member reads that member's
// pointer from the controls.
struct ControlCase {
    const char *name;
    bool visible; // the control's own visibility flag at creation
    std::function<const QObject *(const MainFormControls &)> member;
};

void PrintTo(const ControlCase &c, std::ostream *os) { *os << c.name; }

// clang-format off
#define CONTROL(name, visible) \
    ControlCase{#name, visible, [](const MainFormControls &c) -> const QObject * { return c.name; }}
// clang-format on

const ControlCase kControls[] = {
    CONTROL(MainPanel, true),
    CONTROL(RightPanel, true),
    // Mirroring page.
    CONTROL(RemotePanel, false),
    CONTROL(RemoteCanvas, true),
    CONTROL(FootPanel, false),
    CONTROL(ArmPanel, false),
    CONTROL(HorizonAction, false),
    CONTROL(HBackBtn, true),
    CONTROL(HHomeBtn, true),
    CONTROL(HSwitchBtn, true),
    CONTROL(VerticalAction, false),
    CONTROL(VSwitchBtn, true),
    CONTROL(VHomeBtn, true),
    CONTROL(VBackBtn, true),
    // Pages.
    CONTROL(WaitPanel, false),
    CONTROL(WaitPrimaryPanel, true),
    CONTROL(WaitImage, true),
    CONTROL(WaitTitleLabel, true),
    CONTROL(WaitHelpBtn, true),
    CONTROL(WaitBrandPanel, false),
    CONTROL(WaitBrandImage, true),
    CONTROL(WaitBrandComboBox, true),
    CONTROL(WaitNextBtn, true),
    CONTROL(WaitWizardPanel, false),
    CONTROL(WaitWizardStepLabel, true),
    CONTROL(WaitWizardInfoLabel, true),
    CONTROL(WaitWizardFrameImage, true),
    CONTROL(WaitWizardImage, true),
    CONTROL(WaitWizardPreviousBtn, true),
    CONTROL(WaitWizardNextBtn, true),
    CONTROL(FeedbackTimerPopup, false),
    CONTROL(FeedbackTimerLabel, true),
    CONTROL(FeedbackTimerBackBtn, true),
    CONTROL(FeedbackTimerNeedBtn, true),
    CONTROL(AuthPanel, false),
    CONTROL(AuthBgImage, true),
    CONTROL(AuthImage, true),
    CONTROL(AuthLabel, true),
    CONTROL(AuthBackBtn, false),
    CONTROL(AuthRetryBtn, true),
    CONTROL(ConnectPanel, false),
    CONTROL(ConnectImage, true),
    CONTROL(ConnectLabel, true),
    CONTROL(ConnectAni, true),
    CONTROL(SelectPanel, false),
    CONTROL(SelectImage, true),
    CONTROL(SelectComboBox, true),
    CONTROL(SelectBtn, true),
    // Network-device overlay.
    CONTROL(WiFiDevicesPanel, false),
    CONTROL(WiFiDevicesSubPanel, true),
    CONTROL(WiFiDevicesBackBtn, true),
    CONTROL(WiFiDevicesPlaceholder2Panel, false),
    CONTROL(ReconnectBtn, true),
    CONTROL(EnableWiFiBtn, true),
    CONTROL(DisableWiFiBtn, false),
    CONTROL(WiFiNotFoundLabel, false),
    CONTROL(WiFiDevicesPlaceholder3Panel, true),
    CONTROL(WiFiDevicesTitleLabel, true),
    CONTROL(WiFiDevicesListBox, true),
    CONTROL(WiFiDevicesWaitPanel, false),
    CONTROL(SwitchWiFiAni, true),
    CONTROL(WiFiDevicesWaitImage, true),
    CONTROL(WiFiDevicesWaitCancelBtn, true),
    CONTROL(WiFiDevicesErrorPanel, false),
    CONTROL(WiFiDevicesErrorImage, true),
    CONTROL(WiFiDevicesCloseBtn, true),
    // Dialog overlay.
    CONTROL(DialogPanel, false),
    CONTROL(FirstTimePanel, false),
    CONTROL(FirstTimeEnableAutoStartBtn, true),
    CONTROL(FirstTimeSkipAutoStartBtn, true),
    CONTROL(UpdatePanel, false),
    CONTROL(UpdateImage, true),
    CONTROL(UpdateMemo, true),
    CONTROL(UpdateBtn, true),
    CONTROL(NotNowBtn, true),
    CONTROL(SkipThisBtn, true),
    // Settings.
    CONTROL(SettingsPanel, false),
    CONTROL(SettingsScrollBox, true),
    CONTROL(SettingsBackBtn, true),
    CONTROL(AutoStartSwitch, true),
    CONTROL(TurnOffSwitch, true),
    CONTROL(ShowNavigationSwitch, true),
    CONTROL(StayOnTopSwitch, true),
    CONTROL(ShowFloatingIconSwitch, true),
    CONTROL(UsbQualityTrackBar, true),
    CONTROL(WiFiQualityTrackBar, true),
    CONTROL(KillAdbBtn, true),
    CONTROL(FeedbackBtn, true),
    CONTROL(CheckUpdateBtn, true),
    CONTROL(AboutSettingsInfoLabel, true),
    CONTROL(AboutWebsiteLabel, true),
    // Popups.
    CONTROL(RightMenuPopup, false),
    CONTROL(RightMenuPanel, true),
    CONTROL(RightMenuGroup, true),
    CONTROL(ShowFormMenuBtn, true),
    CONTROL(SettingsMenuBtn, true),
    CONTROL(FeedbackMenuBtn, true),
    CONTROL(ExitMenuBtn, true),
    CONTROL(MoreBtnPopup, false),
    CONTROL(VolumePlusBtn, true),
    CONTROL(VolumeMinusBtn, true),
    CONTROL(VolumeMuteBtn, true),
    CONTROL(ScreenshotBtn, true),
    // Side pane.
    CONTROL(MultiView, true),
    CONTROL(LeftPanel, true),
    CONTROL(MasterBtn, true),
    CONTROL(BtnGroup, false),
    CONTROL(RemoteBtn, true),
    CONTROL(PictureBtn, false),
    CONTROL(NotificationBtn, false),
    CONTROL(ActionBtnGroup, true),
    CONTROL(PowerBtn, true),
    CONTROL(TurnOffScreenBtn, true),
    CONTROL(RotateScreenBtn, true),
    CONTROL(MoreBtn, true),
    CONTROL(DeviceManagerBtn, true),
    CONTROL(SettingsBtn, true),
};

#undef CONTROL

// Runs once for each entry in kControls.
class NamedControlTest : public testing::TestWithParam<ControlCase> {};

TEST_P(NamedControlTest, ExistsOnceByNameWithItsFirstVisibility)
{
    const ControlCase &c = GetParam();
    NoZOrder zorder;
    TMainForm form(zorder);
    const QString name = QString::fromLatin1(c.name);
    // findChildren searches the whole tree below the form, so a duplicate name anywhere would show
    // up as a second match.
    const auto found = form.findChildren<QWidget *>(name);
    ASSERT_EQ(found.size(), 1) << "controls named " << c.name;
    // Catches a member that points at a different widget from the one carrying its name.
    EXPECT_EQ(c.member(form.Controls()), found.front()) << "member and object name disagree";
    // The form is never shown, so the test checks each control's own flag, which does not depend
    // on its parents.
    EXPECT_EQ(OwnVisible(found.front()), c.visible);
}

INSTANTIATE_TEST_SUITE_P(Layout, NamedControlTest, testing::ValuesIn(kControls),
                         [](const testing::TestParamInfo<ControlCase> &param) {
                             return std::string(param.param.name);
                         });

TEST(MainFormLayoutTest, FirstValuesOfTheSettingsControls)
{
    NoZOrder zorder;
    TMainForm form(zorder);
    // All five switches are checkable and start unchecked on a bare form.
    for (const Switch *s :
         {form.Controls().AutoStartSwitch, form.Controls().TurnOffSwitch, form.Controls().ShowNavigationSwitch,
          form.Controls().StayOnTopSwitch, form.Controls().ShowFloatingIconSwitch}) {
        EXPECT_TRUE(s->isCheckable()) << s->objectName().toStdString();
        EXPECT_FALSE(s->isChecked()) << s->objectName().toStdString();
    }
    // Both quality sliders cover 0 to 8 in steps of 1 and start at 1 before any configuration is
    // read.
    for (const QSlider *bar : {form.Controls().UsbQualityTrackBar, form.Controls().WiFiQualityTrackBar}) {
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 8);
        EXPECT_EQ(bar->singleStep(), 1);
        EXPECT_EQ(bar->value(), 1);
    }
    EXPECT_EQ(form.Controls().AboutWebsiteLabel->cursor().shape(), Qt::PointingHandCursor);
    // RemoteBtn starts as the checked, auto-exclusive button among the side pane's page buttons.
    EXPECT_TRUE(form.Controls().RemoteBtn->isCheckable());
    EXPECT_TRUE(form.Controls().RemoteBtn->isChecked());
    EXPECT_TRUE(form.Controls().RemoteBtn->autoExclusive());
    EXPECT_EQ(form.Controls().FeedbackTimer->objectName(), QStringLiteral("FeedbackTimer"));
    // The feedback timer is set to 60000 ms, one minute, but is not running at creation.
    EXPECT_EQ(form.Controls().FeedbackTimer->interval(), 60000);
    EXPECT_FALSE(form.Controls().FeedbackTimer->isActive());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Pivrel"));
}

TEST(MainFormLayoutTest, PicturesAreLoaded)
{
    NoZOrder zorder;
    TMainForm form(zorder);
    // Each listed picture must hold an image once the form is built.
    for (const PictureBox *picture :
         {form.Controls().WaitImage, form.Controls().WaitBrandImage, form.Controls().AuthBgImage,
          form.Controls().AuthImage, form.Controls().ConnectImage, form.Controls().SelectImage,
          form.Controls().WiFiDevicesWaitImage, form.Controls().WiFiDevicesErrorImage, form.Controls().UpdateImage,
          form.Controls().WaitWizardFrameImage})
        EXPECT_FALSE(picture->Picture().isNull()) << picture->objectName().toStdString();
    // The wizard image, by contrast, starts empty.
    EXPECT_TRUE(form.Controls().WaitWizardImage->Picture().isNull());
    EXPECT_FALSE(form.styleSheet().isEmpty());
}

TEST(MainFormLayoutTest, SizesAndPlaces)
{
    NoZOrder zorder;
    TMainForm form(zorder);
    // The waiting page is shown before the form so its geometry is laid out when the form appears.
    form.Controls().WaitPanel->show();
    form.show();
    EXPECT_EQ(form.size(), QSize(1036, 716));
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    // A tolerance of 2 px allows for rounding when the frame is centred in the available area.
    EXPECT_LE((form.frameGeometry().center() - screenCentre).manhattanLength(), 2);
    EXPECT_EQ(form.Controls().MainPanel->geometry(), QRect(0, 0, 1036, 716));
    // The page area starts at x = 40, the collapsed side-pane width, and takes the rest: 1036 - 40
    // = 996.
    EXPECT_EQ(form.Controls().RightPanel->geometry(), QRect(40, 0, 996, 716));
    EXPECT_EQ(form.Controls().SettingsPanel->geometry(), QRect(0, 0, 1036, 716));
    // The 544-high waiting page is centred vertically: (716 - 544) / 2 = 86.
    EXPECT_EQ(form.Controls().WaitPanel->geometry(), QRect(0, (716 - 544) / 2, 996, 544));
    EXPECT_EQ(form.Controls().MultiView->geometry(), QRect(0, 0, 40, 716));
    EXPECT_EQ(form.Controls().LeftPanel->width(), 250);
    EXPECT_EQ(form.Controls().MasterBtn->height(), 40);

    // Clicking the master button widens the side pane to 250, the LeftPanel width; HideMaster
    // shrinks it back to 40.
    form.Controls().MasterBtn->click();
    EXPECT_TRUE(form.Controls().MultiView->IsShowed());
    EXPECT_EQ(form.Controls().MultiView->geometry(), QRect(0, 0, 250, 716));
    form.Controls().MultiView->HideMaster();
    EXPECT_EQ(form.Controls().MultiView->width(), 40);

    // After a resize to 700 by 900, the page area becomes 700 - 40 = 660 wide, the side pane
    // follows the height, and the waiting page recentres at (900 - 544) / 2 = 178.
    form.resize(700, 900);
    EXPECT_EQ(form.Controls().RightPanel->geometry(), QRect(40, 0, 660, 900));
    EXPECT_EQ(form.Controls().MultiView->height(), 900);
    EXPECT_EQ(form.Controls().WaitPanel->geometry().top(), (900 - 544) / 2);
}

struct WindowSizeCase {
    const char *name;
    QSize size;
};

class NetworkDevicePanelOverWaitingPageTest : public testing::TestWithParam<WindowSizeCase> {};

// Where a control lies within the page area.
QRect InPageArea(const MainFormControls &c, const QWidget *w)
{
    // Maps the control's top-left corner into RightPanel coordinates and keeps its size, so
    // rectangles from different parents can be compared.
    return {w->mapTo(c.RightPanel, QPoint(0, 0)), w->size()};
}

TEST_P(NetworkDevicePanelOverWaitingPageTest, KeepsTheHeadingReadable)
{
    NoZOrder zorder;
    TMainForm form(zorder);
    const MainFormControls &c = form.Controls();
    c.WaitPanel->show();
    form.resize(GetParam().size);
    form.show();
    // Waits until the window is exposed so the layout is final before anything is measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Fails early if the window could not take the requested size, for example below its minimum.
    ASSERT_EQ(form.size(), GetParam().size);
    c.WiFiDevicesPanel->show();
    // Each of the three views is shown on its own in turn, with the other two hidden.
    for (QFrame *view : {c.WiFiDevicesSubPanel, c.WiFiDevicesWaitPanel, c.WiFiDevicesErrorPanel}) {
        SCOPED_TRACE(view->objectName().toStdString());
        for (QFrame *other : {c.WiFiDevicesSubPanel, c.WiFiDevicesWaitPanel, c.WiFiDevicesErrorPanel})
            other->setVisible(other == view);
        // Lets the layout react to the visibility change before anything is measured.
        QApplication::processEvents();
        const QRect heading = InPageArea(c, c.WaitTitleLabel);
        const QRect pane = InPageArea(c, view);
        // The heading above the pane must not overlap the visible view.
        EXPECT_FALSE(heading.intersects(pane)) << "heading " << heading.top() << ".." << heading.bottom() << ", pane "
                                               << pane.top() << ".." << pane.bottom();
        // The whole text shows: within the page area, with the height its wrapped lines need.
        EXPECT_TRUE(c.RightPanel->rect().contains(heading));
        // The label must be at least as tall as its text needs when wrapped to its current width.
        EXPECT_GE(c.WaitTitleLabel->height(), c.WaitTitleLabel->heightForWidth(c.WaitTitleLabel->width()));
        // The text's single-line bounding height must also fit within the heading.
        EXPECT_LE(c.WaitTitleLabel->fontMetrics().boundingRect(c.WaitTitleLabel->text()).height(), heading.height());
        // The pane still has the room its content needs.
        EXPECT_GE(view->height(), view->minimumSizeHint().height());
    }
}

// Runs at the default size and at 360 by 600.
INSTANTIATE_TEST_SUITE_P(WindowSizes, NetworkDevicePanelOverWaitingPageTest,
                         testing::Values(WindowSizeCase{"Default", QSize(1036, 716)},
                                         WindowSizeCase{"Minimum", QSize(360, 600)}),
                         [](const testing::TestParamInfo<WindowSizeCase> &param) {
                             return std::string(param.param.name);
                         });

TEST(MainFormLayoutTest, OverlaysLieAbovePagesAndTheSidePaneAboveAll)
{
    NoZOrder zorder;
    TMainForm form(zorder);
    // For widget children, the children() order is the stacking order: later entries paint above
    // earlier ones, and raising a widget moves it to the end.
    const QObjectList pages = form.Controls().RightPanel->children();
    // indexOf takes a non-const pointer, hence the const_cast; the pointer is only compared.
    const auto index = [&pages](const QWidget *w) { return pages.indexOf(const_cast<QWidget *>(w)); };
    EXPECT_LT(index(form.Controls().RemotePanel), index(form.Controls().WaitPanel));
    EXPECT_LT(index(form.Controls().SelectPanel), index(form.Controls().WiFiDevicesPanel));
    EXPECT_LT(index(form.Controls().WiFiDevicesPanel), index(form.Controls().DialogPanel));
    const QObjectList main = form.Controls().MainPanel->children();
    // Within the main panel, settings lie above the page area and the side pane above both.
    EXPECT_LT(main.indexOf(form.Controls().RightPanel), main.indexOf(form.Controls().SettingsPanel));
    EXPECT_LT(main.indexOf(form.Controls().SettingsPanel), main.indexOf(form.Controls().MultiView));
}

} // namespace
} // namespace pivrel
