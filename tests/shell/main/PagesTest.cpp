// The page area and the tracker's reports: which page shows after what, and
// the phone choice's merge of reported phones.
#include "tests/session/support/RemoteTestAccess.h"
#include "tests/shell/main/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace pivrel {
namespace {

using nlohmann::json;
using test::MainWindowFixture;
using test::RunAsTrackerJob;

// The panels a page shows, by their own visibility flags.
std::set<std::string> ShownPanels(const MainWindow &f)
{
    // Each name is the string that kWaiting, kMirroring and the rows' expected sets use, so
    // renaming a panel here means renaming it in every set below.
    const std::pair<const char *, const QWidget *> panels[] = {
        {"Wait", f.Controls().WaitPanel},
        {"WaitPrimary", f.Controls().WaitPrimaryPanel},
        {"WaitBrand", f.Controls().WaitBrandPanel},
        {"Connect", f.Controls().ConnectPanel},
        {"Auth", f.Controls().AuthPanel},
        {"Select", f.Controls().SelectPanel},
        {"Remote", f.Controls().RemotePanel},
        {"BtnGroup", f.Controls().BtnGroup},
        {"ActionBtnGroup", f.Controls().ActionBtnGroup},
    };
    // A set, so the comparison with the expected set ignores order.
    std::set<std::string> shown;
    for (const auto &[name, panel] : panels)
        if (OwnVisible(panel))
            shown.insert(name);
    return shown;
}

// The waiting page shows Wait together with WaitPrimary. Mirroring keeps WaitPrimary and adds
// Remote and both button groups.
const std::set<std::string> kWaiting{"Wait", "WaitPrimary"};
const std::set<std::string> kMirroring{"WaitPrimary", "Remote", "BtnGroup", "ActionBtnGroup"};

// BrandGuideOpen swaps WaitPrimary for WaitBrand before the tab under test. RemoteBtnUp unchecks
// the screen button, and turns auto-exclusivity off first, because Qt ignores unchecking a checked
// auto-exclusive button.
enum class Setup { None, BrandGuideOpen, RemoteBtnUp };

// One row: the tabs visited first, an optional change to the controls, the tab under test, and the
// panels and pause state expected after it.
struct SwitchCase {
    const char *name;
    std::vector<std::string> before; // tabs switched to first
    Setup setup;
    std::string tab;
    // The exact panel names ShownPanels must return, so any extra panel left showing fails the
    // row.
    std::set<std::string> shown;
    // True when the session must refuse input after the last switch.
    bool paused;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const SwitchCase &c, std::ostream *os) { *os << c.name; }

class SwitchTabTest : public testing::TestWithParam<SwitchCase>, public MainWindowFixture {};

TEST_P(SwitchTabTest, ShowsOnePageAndPausesOnAllButTheMirroringPage)
{
    const SwitchCase &c = GetParam();
    // The session takes input exactly while it is not paused.
    RemoteTestAccess::Connect(remote, 100, 200);
    // Earlier switches build the starting state. The repeat row, for example, goes mirroring,
    // select, mirroring before switching to mirroring once more.
    for (const std::string &tab : c.before)
        form.SwitchTab(tab);
    // Applied after the earlier switches and before the one under test, so it models a change made
    // on the page already showing.
    if (c.setup == Setup::BrandGuideOpen) {
        form.Controls().WaitPrimaryPanel->hide();
        form.Controls().WaitBrandPanel->show();
    } else if (c.setup == Setup::RemoteBtnUp) {
        form.Controls().RemoteBtn->setAutoExclusive(false);
        form.Controls().RemoteBtn->setChecked(false);
    }
    form.SwitchTab(c.tab);
    // Compared as whole sets, so each row also proves that every panel it does not list is hidden.
    EXPECT_EQ(ShownPanels(form), c.shown);
    // UIAvaliable is the inverse of paused. Only the rows that end on the mirroring page with the
    // screen button down expect input.
    EXPECT_EQ(remote.UIAvaliable(), !c.paused);
}

// Tab names match case-sensitively, so both "" and "Waiting" reach the mirroring page. With the
// screen button up, mirroring leaves the previous page's panels and stays paused. The lambda names
// each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Pages, SwitchTabTest,
    testing::Values(SwitchCase{"waiting", {}, Setup::None, "waiting", kWaiting, true},
                    SwitchCase{"connecting", {"waiting"}, Setup::None, "connecting", {"WaitPrimary", "Connect"}, true},
                    SwitchCase{"authoring", {"waiting"}, Setup::None, "authoring", {"WaitPrimary", "Auth"}, true},
                    SwitchCase{"select", {"waiting"}, Setup::None, "select", {"WaitPrimary", "Select"}, true},
                    SwitchCase{"empty_is_mirroring", {"waiting"}, Setup::None, "", kMirroring, false},
                    SwitchCase{"other_case_is_mirroring", {"waiting"}, Setup::None, "Waiting", kMirroring, false},
                    SwitchCase{
                        "mirroring_again_releases_the_pause", {"", "select", ""}, Setup::None, "", kMirroring, false},
                    SwitchCase{"mirroring_with_the_screen_button_up_only_pauses",
                               {"select"},
                               Setup::RemoteBtnUp,
                               "",
                               {"WaitPrimary", "Select"},
                               true},
                    SwitchCase{"repeated_waiting_keeps_the_brand_guide",
                               {"waiting"},
                               Setup::BrandGuideOpen,
                               "waiting",
                               {"Wait", "WaitBrand"},
                               true},
                    SwitchCase{"mirroring_leaves_the_guide_where_it_was",
                               {"waiting"},
                               Setup::BrandGuideOpen,
                               "",
                               {"WaitBrand", "Remote", "BtnGroup", "ActionBtnGroup"},
                               false},
                    SwitchCase{"waiting_from_mirroring", {""}, Setup::None, "waiting", kWaiting, true}),
    [](const testing::TestParamInfo<SwitchCase> &row) { return std::string(row.param.name); });

// Each report runs through RunAsTrackerJob, and the ASSERT_TRUE ends the test at once if that job
// does not succeed.
class TrackerReportsTest : public testing::Test, public MainWindowFixture {};

TEST_F(TrackerReportsTest, EachReportShowsItsPage)
{
    // Starting on the waiting page makes each report's change of page visible.
    form.SwitchTab("waiting");
    // When the tracker reports authorisation, retry shows and back hides, the reverse of the
    // authorisation page reached from the choice in the next test.
    ASSERT_TRUE(RunAsTrackerJob([&] { form.AuthDevice(); }));
    EXPECT_EQ(ShownPanels(form), (std::set<std::string>{"WaitPrimary", "Auth"}));
    EXPECT_TRUE(OwnVisible(form.Controls().AuthRetryBtn));
    EXPECT_FALSE(OwnVisible(form.Controls().AuthBackBtn));

    // WaitDevice returns to exactly the waiting panels, dropping Auth.
    ASSERT_TRUE(RunAsTrackerJob([&] { form.WaitDevice(); }));
    EXPECT_EQ(ShownPanels(form), kWaiting);

    // No phone left to choose: back to the choice, and adb asked to reconnect.
    ASSERT_TRUE(RunAsTrackerJob([&] { form.DeviceNotFound(); }));
    EXPECT_EQ(ShownPanels(form), (std::set<std::string>{"WaitPrimary", "Select"}));
    // The reconnect is waited for rather than read at once, since the call may reach adb after
    // DeviceNotFound returns.
    EXPECT_TRUE(adb.WaitForCall("reconnect offline"));
}

TEST_F(TrackerReportsTest, ChoiceMergesReportedPhonesAndAsksForAuthorisation)
{
    // The first field is the text the choice shows and the second is the serial SelectedDevice
    // reports, as the checks below bear out.
    const PhoneList first{{"Phone A", "AAA", "device"}, {"BBB", "BBB", "unauthorized"}};
    ASSERT_TRUE(RunAsTrackerJob([&] { form.MultiDevices(first); }));
    EXPECT_EQ(ShownPanels(form), (std::set<std::string>{"WaitPrimary", "Select"}));
    ASSERT_EQ(form.Controls().SelectComboBox->count(), 2);
    // After a report the first phone is preselected.
    EXPECT_EQ(form.Controls().SelectComboBox->currentIndex(), 0);

    // A phone waiting for authorisation: the page to allow it, with the way back.
    form.Controls().SelectComboBox->setCurrentIndex(1);
    // BBB is unauthorized, so choosing it leads to the authorisation page rather than connecting.
    form.Controls().SelectBtn->click();
    EXPECT_EQ(devices.SelectedDevice(), "BBB");
    EXPECT_TRUE(OwnVisible(form.Controls().AuthPanel));
    EXPECT_TRUE(OwnVisible(form.Controls().AuthBackBtn));
    EXPECT_FALSE(OwnVisible(form.Controls().AuthRetryBtn));

    // Going back clears the selection and asks adb to reconnect offline phones, as DeviceNotFound
    // does.
    form.Controls().AuthBackBtn->click();
    EXPECT_EQ(devices.SelectedDevice(), "");
    EXPECT_TRUE(OwnVisible(form.Controls().SelectPanel));
    EXPECT_TRUE(adb.WaitForCall("reconnect offline"));

    // A is gone, B is authorised under its model name, C is new and waiting.
    form.Controls().SelectComboBox->setCurrentIndex(-1);
    const PhoneList second{{"Phone B", "BBB", "device"}, {"CCC", "CCC", "unauthorized"}};
    ASSERT_TRUE(RunAsTrackerJob([&] { form.MultiDevices(second); }));
    ASSERT_EQ(form.Controls().SelectComboBox->count(), 2);
    // BBB's entry now shows its model name, and CCC follows it; AAA is dropped from the list.
    EXPECT_EQ(form.Controls().SelectComboBox->itemText(0), QStringLiteral("Phone B"));
    EXPECT_EQ(form.Controls().SelectComboBox->itemText(1), QStringLiteral("CCC"));
    EXPECT_EQ(form.Controls().SelectComboBox->currentIndex(), 0);
    form.Controls().SelectComboBox->setCurrentIndex(1);
    form.Controls().SelectBtn->click();
    EXPECT_EQ(devices.SelectedDevice(), "CCC");
}

TEST_F(TrackerReportsTest, ReconnectJobFollowsTheKindOfSerial)
{
    struct Case {
        std::string selected;
        std::string single;
        std::vector<std::string> calls;
    };
    // A non-empty selected serial takes precedence over the single one. A host:port serial is
    // disconnected and connected again, while any other serial, or none, gives one reconnect
    // offline.
    const Case cases[] = {
        {"", "", {"reconnect offline"}},
        {"", "0123456789ABCDEF", {"reconnect offline"}},
        {"", "192.168.1.5:5555", {"disconnect 192.168.1.5:5555", "connect 192.168.1.5:5555"}},
        {"10.0.0.2:5555", "0123456789ABCDEF", {"disconnect 10.0.0.2:5555", "connect 10.0.0.2:5555"}},
    };
    for (const Case &c : cases) {
        // A fresh empty rule list per case, so no earlier scenario shapes the replies.
        adb.SetScenario({{"rules", json::array()}});
        // adb's log grows across cases, so only the lines after this count are compared.
        const std::size_t before = adb.CallLines().size();
        devices.SetSelectedDevice(c.selected);
        devices.SetSingleDevice(c.single);
        form.AuthRetryBtnClick();
        // Waits until at least as many new lines as expected have arrived, then compares all of
        // them, so an extra call that arrives in time fails the case.
        ASSERT_TRUE(test::WaitUntil([&] { return adb.CallLines().size() >= before + c.calls.size(); }));
        const auto lines = adb.CallLines();
        const std::vector<std::string> made(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
        EXPECT_EQ(made, c.calls) << "selected \"" << c.selected << "\", single \"" << c.single << "\"";
    }
}

} // namespace
} // namespace pivrel
