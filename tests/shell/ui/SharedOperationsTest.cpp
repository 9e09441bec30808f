/*
 * Covers TMainForm operations shared across pages. These are the dialog overlay as the first-run
 * and update panels open and close, and the rule choosing which windows are topmost. Also covered
 * are the network-device list's row widgets, the floating icon, the window's event hooks,
 * clickable controls and popups. Each test builds its own form with a RecordingZOrder, so z-order
 * effects can be checked as (window name, topmost) pairs.
 */
#include "shell/ui/FloatForm.h"
#include "shell/ui/MainForm.h"
#include "tests/shell/ui/RecordingZOrder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pivrel {
namespace {

// Records every z-order change by window name.
using test::RecordingZOrder;

// ---- dialog overlay ----

enum class Step { ShowFirstTime, HideFirstTime, ShowUpdate, HideUpdate, ShowDialog, HideDialog };

// Each step comes paired with the DialogPanel own flag expected right after it.
struct DialogCase {
    const char *name;
    std::vector<std::pair<Step, bool>> steps; // each step and the overlay's own flag after it
};

void PrintTo(const DialogCase &c, std::ostream *os) { *os << c.name; }

class DialogTest : public testing::TestWithParam<DialogCase> {};

// The window is never shown, so nothing is on screen: only the panels' own flags count.
TEST_P(DialogTest, OverlayFollowsTheDialogPanelsFlags)
{
    RecordingZOrder zorder;
    TMainForm form(zorder);
    int index = 0;
    // index counts the steps so a failure names the step at fault.
    for (const auto &[step, overlayVisible] : GetParam().steps) {
        switch (step) {
        case Step::ShowFirstTime:
            form.Controls().FirstTimePanel->show();
            break;
        case Step::HideFirstTime:
            form.Controls().FirstTimePanel->hide();
            break;
        case Step::ShowUpdate:
            form.Controls().UpdatePanel->show();
            break;
        case Step::HideUpdate:
            form.Controls().UpdatePanel->hide();
            break;
        case Step::ShowDialog:
            form.ShowDialog();
            break;
        case Step::HideDialog:
            form.HideDialog();
            break;
        }
        // Showing or hiding a panel directly never moves the overlay; only ShowDialog and
        // HideDialog do.
        EXPECT_EQ(OwnVisible(form.Controls().DialogPanel), overlayVisible) << "after step " << index;
        ++index;
    }
}

// Taken together: ShowDialog always shows the overlay, and HideDialog hides it only when neither
// the first-run panel nor the update panel still has its flag set. So the last HideDialog in each
// sequence succeeds only after both panels are hidden.
const DialogCase kDialogCases[] = {
    {"BothOpenCloseFirstRunFirst",
     {{Step::ShowFirstTime, false},
      {Step::ShowDialog, true},
      {Step::ShowUpdate, true},
      {Step::ShowDialog, true},
      {Step::HideFirstTime, true},
      {Step::HideDialog, true},
      {Step::HideUpdate, true},
      {Step::HideDialog, false}}},
    {"BothOpenCloseUpdateFirst",
     {{Step::ShowFirstTime, false},
      {Step::ShowUpdate, false},
      {Step::ShowDialog, true},
      {Step::HideUpdate, true},
      {Step::HideDialog, true},
      {Step::HideFirstTime, true},
      {Step::HideDialog, false}}},
    {"EmptyOverlayShowsAndHides", {{Step::ShowDialog, true}, {Step::HideDialog, false}}},
    {"HideWhileHiddenStaysHidden", {{Step::HideDialog, false}}},
    {"HideKeepsAnOverlayWhosePanelIsSet",
     {{Step::ShowUpdate, false}, {Step::ShowDialog, true}, {Step::HideDialog, true}, {Step::HideDialog, true}}},
};

INSTANTIATE_TEST_SUITE_P(Table, DialogTest, testing::ValuesIn(kDialogCases),
                         [](const testing::TestParamInfo<DialogCase> &param) { return std::string(param.param.name); });

// The dialog overlay must fill only the page area, leaving the side pane visible beside it.
TEST(DialogOverlayTest, CoversThePageAreaOnly)
{
    RecordingZOrder zorder;
    TMainForm form(zorder);
    form.show();
    form.ShowDialog();
    EXPECT_EQ(form.Controls().DialogPanel->geometry(), form.Controls().RightPanel->rect());
    EXPECT_EQ(form.Controls().DialogPanel->parentWidget(), form.Controls().RightPanel);
    EXPECT_TRUE(form.Controls().MultiView->isVisible());
    // The collapsed side pane ends where the page area begins, so the overlay cannot cover it.
    EXPECT_FALSE(form.Controls().MultiView->geometry().intersects(form.Controls().RightPanel->geometry()));
}

// ---- z-order rule ----

struct TopMostCase {
    // A case sets the stay-on-top switch, the maximised flag passed to SetTopMost, and whether an
    // icon is attached, then lists the expected z-order calls.
    const char *name;
    bool stayOnTop;
    bool isMax;
    bool withFloat;
    std::vector<std::pair<std::string, bool>> calls;
};

void PrintTo(const TopMostCase &c, std::ostream *os) { *os << c.name; }

class SetTopMostTest : public testing::TestWithParam<TopMostCase> {};

TEST_P(SetTopMostTest, RecordedZOrderCalls)
{
    const TopMostCase &c = GetParam();
    RecordingZOrder zorder;
    TMainForm form(zorder);
    TFloatForm icon;
    // Without SetFloatForm the form has no icon, so only the main form can appear in the calls.
    if (c.withFloat)
        form.SetFloatForm(&icon);
    // The switch is set first because SetTopMost reads it.
    form.Controls().StayOnTopSwitch->setChecked(c.stayOnTop);
    form.SetTopMost(c.isMax);
    EXPECT_EQ(zorder.calls, c.calls);
}

// The main form becomes topmost only with stay-on-top on and the window not maximised, and then
// the icon is not touched. In every other case the main form is cleared and the attached icon
// raised.
const TopMostCase kTopMostCases[] = {
    {"OnNotMaximisedMainOnTop", true, false, true, {{"MainForm", true}}},
    {"OnMaximisedMainLeavesFloatOnTop", true, true, true, {{"MainForm", false}, {"FloatForm", true}}},
    {"OffNotMaximised", false, false, true, {{"MainForm", false}, {"FloatForm", true}}},
    {"OffMaximised", false, true, true, {{"MainForm", false}, {"FloatForm", true}}},
    {"NoFloatingIconYet", false, false, false, {{"MainForm", false}}},
};

INSTANTIATE_TEST_SUITE_P(Table, SetTopMostTest, testing::ValuesIn(kTopMostCases),
                         [](const testing::TestParamInfo<TopMostCase> &param) {
                             return std::string(param.param.name);
                         });

// ---- network-device list ----

TEST(DeviceListBoxTest, DrawsOneRowPerPhoneAndAHintWhileEmpty)
{
    RecordingZOrder zorder;
    TMainForm form(zorder);
    DeviceListBox *list = form.Controls().WiFiDevicesListBox;
    // The empty-list hint is looked up by name inside the list on each call.
    const auto hint = [list] { return list->findChild<QWidget *>(QStringLiteral("WiFiDevicesEmptyPanel")); };
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(OwnVisible(hint()));
    // RowWidget returns null past the last row; here there are no rows at all.
    EXPECT_EQ(list->RowWidget(0), nullptr);

    form.AddListItem("192.168.1.5", true, "Pixel");
    form.AddListItem("192.168.1.6", false, "Tab");
    // The session id tags the second row, whose name is then drawn bold.
    form.UpdateRowStates({"192.168.1.6:5555"}, "192.168.1.6:5555");
    EXPECT_FALSE(OwnVisible(hint()));
    ASSERT_NE(list->RowWidget(1), nullptr);
    EXPECT_EQ(list->RowWidget(2), nullptr);
    const auto label = [list](int row, const char *name) {
        return list->RowWidget(row)->findChild<QLabel *>(QString::fromLatin1(name));
    };
    EXPECT_EQ(label(0, "WiFiDevicesNameLabel")->text(), QStringLiteral("Pixel"));
    EXPECT_EQ(label(0, "WiFiDevicesIPLabel")->text(), QStringLiteral("192.168.1.5"));
    EXPECT_FALSE(label(0, "WiFiDevicesNameLabel")->font().bold());
    EXPECT_TRUE(label(1, "WiFiDevicesNameLabel")->font().bold());
    const auto *status = list->RowWidget(0)->findChild<PictureBox *>(QStringLiteral("WiFiDevicesStatusImage"));
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->Picture().isNull());

    // Clicking a row's remove button emits the row's address rather than its index.
    QSignalSpy removed(list, &DeviceListBox::RemoveClicked);
    list->RowWidget(1)->findChild<QPushButton *>(QStringLiteral("WiFiDevicesRemoveBtn"))->click();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("192.168.1.6"));

    // Once the last row is gone, its widget is gone too and the hint shows again.
    form.RemoveListItem("192.168.1.5");
    form.RemoveListItem("192.168.1.6");
    EXPECT_EQ(list->RowWidget(0), nullptr);
    EXPECT_TRUE(OwnVisible(hint()));
}

TEST(DeviceListBoxTest, NamesFromPhonesAndFilesShowAsPlainText)
{
    RecordingZOrder zorder;
    TMainForm form(zorder);
    // Markup in a device name must be shown as written, not rendered.
    form.AddListItem("192.168.1.5", true, "<img src=\"/etc/passwd\"><b>Pixel</b>");
    QLabel *name =
        form.Controls().WiFiDevicesListBox->RowWidget(0)->findChild<QLabel *>(QStringLiteral("WiFiDevicesNameLabel"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), QStringLiteral("<img src=\"/etc/passwd\"><b>Pixel</b>"));
}

TEST(DeviceListBoxTest, AChangeToOneRowLeavesTheOtherRowsAlone)
{
    RecordingZOrder zorder;
    TMainForm form(zorder);
    DeviceListBox *list = form.Controls().WiFiDevicesListBox;
    const auto label = [list](int row) {
        return list->RowWidget(row)->findChild<QLabel *>(QStringLiteral("WiFiDevicesNameLabel"));
    };
    const auto status = [list](int row) {
        return list->RowWidget(row)->findChild<PictureBox *>(QStringLiteral("WiFiDevicesStatusImage"));
    };
    // Three offline rows whose captions end in 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        form.AddListItem("10.0.0." + std::to_string(i), false, "Phone " + std::to_string(i));
    // Marks on the first row that any redraw of it would wipe.
    label(0)->setText(QStringLiteral("untouched"));
    // Marks on row 0 that any rebuild of that row would overwrite.
    status(0)->SetPicture(QPixmap());

    form.AddListItem("10.0.0.9", true, "New");
    form.AddListItem("10.0.0.2", true, "Renamed");
    form.RemoveListItem("10.0.0.1");
    // After an append, an update and a removal, row 0 keeps its marks, so only the affected rows
    // were redrawn.
    EXPECT_EQ(label(0)->text(), QStringLiteral("untouched"));
    EXPECT_TRUE(status(0)->Picture().isNull());
    EXPECT_EQ(label(1)->text(), QStringLiteral("Renamed"));
    EXPECT_FALSE(status(1)->Picture().isNull());
    EXPECT_EQ(label(2)->text(), QStringLiteral("New"));
    EXPECT_EQ(list->RowWidget(3), nullptr);
    // A reference to the model's rows, read again after the next add.
    const auto &rows = list->Model().Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Detail, "10.0.0.2");
    EXPECT_EQ(rows[2].Detail, "10.0.0.9");

    // Keyed by address after a removal too.
    form.AddListItem("10.0.0.9", false, "");
    // After the removal the address sits at index 2; the update stays in place, the empty name
    // keeps "New", and the picture turns offline.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].PictureIndex, kPictureOffline);
    EXPECT_EQ(label(2)->text(), QStringLiteral("New"));
}

// ---- floating icon ----

TEST(FloatFormTest, BorderlessOnTopTranslucentAndBrightUnderTheMouse)
{
    TFloatForm icon;
    EXPECT_EQ(icon.objectName(), QStringLiteral("FloatForm"));
    EXPECT_TRUE(icon.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(icon.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(icon.testAttribute(Qt::WA_TranslucentBackground));
    // The window and its image are both 38 by 68.
    EXPECT_EQ(icon.size(), QSize(38, 68));
    ASSERT_NE(icon.FloatImage, nullptr);
    EXPECT_EQ(icon.FloatImage->objectName(), QStringLiteral("FloatImage"));
    EXPECT_EQ(icon.FloatImage->size(), QSize(38, 68));
    EXPECT_FALSE(icon.FloatImage->Picture().isNull());
    // The image is drawn at alpha 120 at rest, 255 under the mouse, and back to 120 when the mouse
    // leaves.
    EXPECT_EQ(icon.FloatImage->Alpha(), 120);
    EXPECT_FALSE(icon.mask().contains(QPoint(0, 0))) << "rounded corners are cut off";
    // The mask cuts off the corner at (0, 0) but keeps the centre, (19, 34), half of 38 by 68.
    EXPECT_TRUE(icon.mask().contains(QPoint(19, 34)));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(icon.FloatImage, &enter);
    EXPECT_EQ(icon.FloatImage->Alpha(), 255);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(icon.FloatImage, &leave);
    EXPECT_EQ(icon.FloatImage->Alpha(), 120);
}

// ---- the window's own events ----

TEST(MainFormEventsTest, CloseKeysResizeAndDestroyReachTheirHooks)
{
    RecordingZOrder zorder;
    bool destroyed = false;
    {
        TMainForm form(zorder);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // With no OnCloseQuery hook set, close() goes ahead and returns true.
        EXPECT_TRUE(form.close()) << "no hook: the close goes ahead";
        form.show();
        // The hook refuses the close, so close() returns false; the window is hidden by the hook
        // itself.
        form.OnCloseQuery = [&form](bool &canClose) {
            canClose = false;
            form.hide();
        };
        EXPECT_FALSE(form.close());
        EXPECT_FALSE(form.isVisible());

        std::vector<std::pair<bool, int>> keys;
        form.OnKeyDown = [&keys](QKeyEvent *e) { keys.emplace_back(true, e->key()); };
        form.OnKeyUp = [&keys](QKeyEvent *e) { keys.emplace_back(false, e->key()); };
        // keyClick sends a press and then a release, so OnKeyDown fires before OnKeyUp.
        QTest::keyClick(&form, Qt::Key_A);
        EXPECT_EQ(keys, (std::vector<std::pair<bool, int>>{{true, Qt::Key_A}, {false, Qt::Key_A}}));

        int resized = 0;
        form.OnResize = [&resized] { ++resized; };
        form.show();
        form.resize(800, 700);
        QApplication::processEvents();
        // Show and resize may each trigger resizes, so only at least one call is required.
        EXPECT_GE(resized, 1);
        // OnDestroy fires when the form is destroyed at the closing brace, which is why the flag
        // lives outside the block.
        form.OnDestroy = [&destroyed] { destroyed = true; };
    }
    EXPECT_TRUE(destroyed);
}

// ---- clickable controls ----

TEST(ClickableTest, OverlayLayerAndWebsiteLabelReportClicksButNotThroughTheViews)
{
    RecordingZOrder zorder;
    TMainForm form(zorder);
    form.Controls().WiFiDevicesPanel->show();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int overlayClicks = 0;
    int labelClicks = 0;
    form.Controls().WiFiDevicesPanel->OnClick = [&overlayClicks] { ++overlayClicks; };
    // A left click on the overlay's own area counts as one click.
    QTest::mouseClick(form.Controls().WiFiDevicesPanel, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(overlayClicks, 1);
    // Neither a click inside the sub-panel nor a right click on the overlay reaches OnClick, so
    // the count stays at 1.
    QTest::mouseClick(form.Controls().WiFiDevicesSubPanel, Qt::LeftButton, {}, QPoint(150, 400));
    QTest::mouseClick(form.Controls().WiFiDevicesPanel, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(overlayClicks, 1);

    form.Controls().WiFiDevicesPanel->hide();
    form.Controls().SettingsPanel->show();
    // The label is given text so it has an area to click.
    form.Controls().AboutWebsiteLabel->setText(QStringLiteral("https://pivrel.example"));
    form.Controls().AboutWebsiteLabel->OnClick = [&labelClicks] { ++labelClicks; };
    QTest::mouseClick(form.Controls().AboutWebsiteLabel, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(labelClicks, 1);
}

// ---- popups ----

TEST(PopupTest, OpensAbovePlacementControlOrAtItsRectangle)
{
    RecordingZOrder zorder;
    TMainForm form(zorder);
    form.show();
    form.Controls().MoreBtnPopup->Open();
    EXPECT_TRUE(form.Controls().MoreBtnPopup->IsOpen());
    const QPoint more = form.Controls().MoreBtn->mapToGlobal(QPoint(0, 0));
    // QRect::bottom() is top + height - 1, so the +1 puts the popup's lower edge exactly at the
    // button's top; its left edge lines up with the button's.
    EXPECT_EQ(form.Controls().MoreBtnPopup->geometry().bottom() + 1, more.y());
    EXPECT_EQ(form.Controls().MoreBtnPopup->x(), more.x());
    form.Controls().MoreBtnPopup->ClosePopup();
    EXPECT_FALSE(form.Controls().MoreBtnPopup->IsOpen());

    QSignalSpy opened(form.Controls().RightMenuPopup, &Popup::Opened);
    QSignalSpy closed(form.Controls().RightMenuPopup, &Popup::Closed);
    // A placement rectangle sized like the menu panel; the popup must open exactly there.
    const QRect place(300, 200, form.Controls().RightMenuPanel->width(), form.Controls().RightMenuPanel->height());
    form.Controls().RightMenuPopup->SetPlacementRectangle(place);
    form.Controls().RightMenuPopup->Open();
    EXPECT_EQ(form.Controls().RightMenuPopup->geometry(), place);
    form.Controls().RightMenuPopup->ClosePopup();
    EXPECT_EQ(opened.count(), 1);
    // One open and one close each emit their signal exactly once.
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
} // namespace pivrel
