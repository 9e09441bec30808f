// The network-device panel against the scripted adb: the rows and their
// states, the switch to network debugging and back, a click on a row, the
// removal of a row, "devices.cfg", and results the user has walked away from;
// and the switch both ways with the real adb and the simulated phone.
#include "shell/main/Client.h"
#include "shell/main/NetworkDevicePanel.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/shell/main/MainWindowFixture.h"
#include "tests/tools/support/AdbLab.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace pivrel {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using test::FakeAdb;
using test::WaitUntil;

using Calls = std::vector<std::vector<std::string>>;

// One list row as the tests compare it: caption, address detail, picture index and tag. The
// defaulted equality lets whole vectors of rows be compared in one EXPECT_EQ. In the expectations
// below, picture 4 goes with an address listed at port 5555 as "device" or "unauthorized", picture
// 3 with any other, and tag 1 only with the row whose listed serial is the session's.
struct RowState {
    std::string name;
    std::string ip;
    int picture;
    int tag;
    bool operator==(const RowState &) const = default;
};

// gtest finds this overload by argument-dependent lookup, so a failed row comparison prints the
// four fields instead of raw bytes.
void PrintTo(const RowState &row, std::ostream *out)
{
    *out << "{" << row.name << ", " << row.ip << ", " << row.picture << ", " << row.tag << "}";
}

// Reads the list box's model rather than its row widgets, so it works before the rows are laid out
// or the panel is shown, as in the client tests.
std::vector<RowState> RowsOf(const TMainForm &form)
{
    std::vector<RowState> rows;
    for (const DeviceRow &row : form.Controls().WiFiDevicesListBox->Model().Rows())
        rows.push_back({row.Caption, row.Detail, row.PictureIndex, row.Tag});
    return rows;
}

// Adds a "sleep" entry to a scripted reply; the tests use it to keep an adb command in flight
// while they act on the panel, e.g. 0.3 s for a connect.
json Slow(json reply, double seconds)
{
    reply["sleep"] = seconds;
    return reply;
}

// The calls of the log that are not the tracker's listings or the session's own commands.
Calls PanelCalls(const FakeAdb &adb)
{
    // Drops the two-word tracker listings such as {"devices", "-l"} and any call with "shell"
    // third, such as {"-s", serial, "shell", ...}. {"-s", "USB123", "tcpip", "5555"} is kept
    // because its third word is "tcpip".
    Calls calls;
    for (const auto &call : adb.Calls())
        if (!(call.size() == 2 && call[0] == "devices") && !(call.size() > 2 && call[2] == "shell"))
            calls.push_back(call);
    return calls;
}

// Waits until the log holds, from call `from` on, `first` (when not empty) and after it a call containing `then`.
bool WaitForCallAfter(const FakeAdb &adb, std::size_t from, const std::string &first, const std::string &then)
{
    return WaitUntil([&] {
        bool seen = first.empty();
        const std::vector<std::string> lines = adb.CallLines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (seen && lines[i].find(then) != std::string::npos)
                return true;
            seen = seen || lines[i].find(first) != std::string::npos;
        }
        return false;
    });
}

// The form, devices, adb, remote and config members used below come from MainWindowFixture.
class NetworkDevicesTest : public ::testing::Test, public test::MainWindowFixture {
protected:
    NetworkDevicesTest()
    {
        // The counter is raised before `closing` is read, while the destructor sets `closing`
        // before reading the counter. With these sequentially consistent atomics, either the
        // callback sees `closing` and skips the panel, or the destructor sees the count above zero
        // and waits.
        devices.SetOnWiFiDeviceChanged([this](const PhoneList &phones) {
            ++listingsInFlight;
            if (!closing.load())
                form.NetworkDevices().WiFiDeviceChanged(phones);
            --listingsInFlight;
        });
        // Row widgets only become visible on a shown window; ClickRow and the visibility checks
        // rely on this.
        form.show();
    }
    // A listing may wait for this thread in a synchronize; no new one may
    // start one, and the running ones end before the tracker does. Every job
    // ends before `home` restores the environment the jobs' adb reads.
    ~NetworkDevicesTest() override
    {
        // Must come before the wait, so that no callback can start a panel update after the count
        // has been seen at zero.
        closing.store(true);
        WaitUntil([this] { return listingsInFlight.load() == 0; });
        // Runs before the members are destroyed, so `home` (the first member declared, and so the
        // last destroyed) still holds its environment while the jobs end.
        EndJobs();
    }

    // A USB session of phone "USB123" at `ip`, as the session reports it.
    void ConnectUsbSession(const std::string &ip)
    {
        // The serial is what the panel's commands name after -s, e.g. {"-s", "USB123", "tcpip",
        // "5555"}.
        remote.SetSerial("USB123");
        // "Phone One" is the name the switch gives the phone's row and its entry in devices.cfg.
        form.Connected("Phone One", ip);
    }

    void OpenPanel()
    {
        // The side pane button toggles the overlay, so this opens it only when the overlay is
        // closed.
        form.Controls().DeviceManagerBtn->click();
        // An ASSERT in a void helper returns only from the helper; the calling test goes on after
        // the failure is recorded.
        ASSERT_TRUE(OwnVisible(form.Controls().WiFiDevicesPanel));
        QCoreApplication::processEvents(); // lays the rows out
    }

    void ClickRow(int index)
    {
        QWidget *row = form.Controls().WiFiDevicesListBox->RowWidget(index);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->isVisible());
        // Clicks a third of the way across, at mid height; for a 300-pixel-wide row that is x =
        // 100.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
    }

    std::optional<ordered_json> DevicesFile() const
    {
        const auto text = test::TempConfigHome::Read(home.SettingsFolder() + "devices.cfg");
        // A file that lacks the three-byte prefix counts as absent, like a missing file; the
        // prefix is cut off before parsing.
        if (!text || text->rfind("\xEF\xBB\xBF", 0) != 0)
            return std::nullopt;
        // With exceptions turned off, bad JSON yields a discarded value, which compares unequal to
        // any expected object. ordered_json keeps the file's key order, so the comparisons also
        // check the order of the entries.
        return ordered_json::parse(text->substr(3), nullptr, false);
    }

    // The three inner views of the overlay: content (sub), waiting and error. For example, (false,
    // true, false) holds while a switch is in progress.
    bool ViewsAre(bool sub, bool wait, bool error) const
    {
        return OwnVisible(form.Controls().WiFiDevicesSubPanel) == sub &&
               OwnVisible(form.Controls().WiFiDevicesWaitPanel) == wait &&
               OwnVisible(form.Controls().WiFiDevicesErrorPanel) == error;
    }

    test::TempConfigHome home;
    // Number of tracker callbacks that are inside the panel update at this moment.
    std::atomic<int> listingsInFlight{0};
    // Set only by the destructor; after that, listings no longer reach the panel.
    std::atomic<bool> closing{false};
};

TEST_F(NetworkDevicesTest, EachWayInOrOutOfTheOverlayCountsAndLeavesItsViewsAlone)
{
    struct Step {
        const char *what;
        std::function<void()> act;
        bool overlay; // shown afterwards
    };
    // The error view is shown on purpose and must survive every step, which shows that opening or
    // closing the overlay leaves the inner views as they were.
    form.Controls().WiFiDevicesErrorPanel->show(); // the inner views are the overlay's own business
    form.Controls().MultiView->ShowMaster();
    const Step steps[] = {
        {"side pane button opens", [&] { form.Controls().DeviceManagerBtn->click(); }, true},
        {"side pane button closes", [&] { form.Controls().DeviceManagerBtn->click(); }, false},
        {"side pane button opens again", [&] { form.Controls().DeviceManagerBtn->click(); }, true},
        {"back button", [&] { form.Controls().WiFiDevicesBackBtn->click(); }, false},
        {"reopen", [&] { form.Controls().DeviceManagerBtn->click(); }, true},
        {"click on the darkened layer", [&] { form.Controls().WiFiDevicesPanel->OnClick(); }, false},
        {"reopen", [&] { form.Controls().DeviceManagerBtn->click(); }, true},
        {"reconnect", [&] { form.Controls().ReconnectBtn->click(); }, false},
    };
    // Each of the eight steps must add exactly one, so the counter ends eight above its start.
    std::int32_t seq = form.NetworkDevices().SwitchingSeq();
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(OwnVisible(form.Controls().WiFiDevicesPanel), step.overlay) << step.what;
        EXPECT_EQ(form.NetworkDevices().SwitchingSeq(), ++seq) << step.what;
        EXPECT_FALSE(form.Controls().MultiView->IsShowed()) << step.what;
        EXPECT_TRUE(ViewsAre(true, false, true)) << step.what;
    }
    // The close button hides only the error view and is not counted.
    form.Controls().WiFiDevicesCloseBtn->click();
    EXPECT_TRUE(ViewsAre(true, false, false));
    EXPECT_EQ(form.NetworkDevices().SwitchingSeq(), seq);
}

TEST_F(NetworkDevicesTest, RowStatesFollowEachListingAndTheSessionsSerial)
{
    // The second argument is the starting online state; each pass below replaces all five states
    // from the listing alone.
    form.AddListItem("127.0.0.2", false, "Two");
    form.AddListItem("127.0.0.3", true, "Three");
    form.AddListItem("127.0.0.4", false, "Four");
    form.AddListItem("127.0.0.5", false, "Five");
    form.AddListItem("127.0.0.6", true, "Six");
    struct Pass {
        const char *listing;
        const char *serial;                      // the session's
        std::vector<std::pair<int, int>> states; // picture and tag per row
    };
    // Pass one: .2 is at 5555 as "device" and is the session serial, so {4,1}. .3 is
    // "unauthorized", so {4,0}. .4 is on 5556, .5 is offline, and .60 is not .6, so each gets
    // {3,0}.
    const Pass passes[] = {
        {"List of devices attached\n"
         "127.0.0.2:5555         device product:p model:M device:d transport_id:1\n"
         "127.0.0.3:5555         unauthorized transport_id:2\n"
         "127.0.0.4:5556         device product:p model:M device:d transport_id:3\n"
         "127.0.0.5:5555         offline transport_id:4\n"
         "127.0.0.60:5555        device product:p model:M device:d transport_id:5\n\n",
         "127.0.0.2:5555",
         {{4, 1}, {4, 0}, {3, 0}, {3, 0}, {3, 0}}},
        {"List of devices attached\n"
         "USB123                 device usb:1-1 product:p model:M device:d transport_id:1\n\n",
         "USB123",
         {{3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}}},
        {"List of devices attached\n"
         "127.0.0.6:5555         device product:p model:M device:d transport_id:7\n\n",
         "127.0.0.6:5555",
         {{3, 0}, {3, 0}, {3, 0}, {3, 0}, {4, 1}}},
    };
    for (const Pass &pass : passes) {
        remote.SetSerial(pass.serial);
        // Each pass scripts only the listing; no other adb command is expected.
        adb.SetScenario({{"rules", json::array({FakeAdb::Rule({"devices", "-l"}, FakeAdb::Reply(pass.listing))})}});
        const std::size_t before = adb.Calls().size();
        devices.RefreshWiFi();
        ASSERT_TRUE(WaitUntil([&] {
            const auto rows = RowsOf(form);
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (std::pair(rows[i].picture, rows[i].tag) != pass.states[i])
                    return false;
            // Also requires a new adb call and no callback in progress, so the states left by an
            // earlier pass cannot end the wait too early.
            return adb.Calls().size() > before && listingsInFlight.load() == 0;
        })) << pass.listing;
    }
    EXPECT_EQ(RowsOf(form)[0].name, "Two"); // states never touch the names
}

TEST_F(NetworkDevicesTest, SwitchingToTheNetworkRemembersThePhoneRunsTcpipAndConnectThenEndsTheUsbSession)
{
    form.AddListItem("127.0.0.9", false, "Other");
    form.AddListItem("127.0.0.5", false, "Old name");
    config.DevicesJson["127.0.0.9"] = "Other";
    config.DevicesJson["127.0.0.5"] = "Old name";
    // The connect is slowed so that the waiting view and the renamed row can be checked while the
    // switch is still running.
    adb.SetScenario(
        {{"rules",
          json::array({
              FakeAdb::Rule({"-s", "USB123", "tcpip", "5555"}, FakeAdb::Reply("restarting in TCP mode port: 5555\n")),
              FakeAdb::Rule({"connect", "*"}, Slow(FakeAdb::Reply("connected to 127.0.0.5:5555\n"), 0.3)),
          })}});
    ConnectUsbSession("127.0.0.5");
    ASSERT_TRUE(OwnVisible(form.Controls().EnableWiFiBtn));
    OpenPanel();
    const std::int32_t seq = form.NetworkDevices().SwitchingSeq();

    form.Controls().EnableWiFiBtn->click();
    // The click shows the waiting view at once, before adb has answered.
    EXPECT_TRUE(ViewsAre(false, true, false));
    // The known address keeps its row, with the session's name, online.
    EXPECT_EQ(RowsOf(form), (std::vector<RowState>{{"Other", "127.0.0.9", 3, 0}, {"Phone One", "127.0.0.5", 4, 0}}));
    // The existing entry is renamed in place, so its position in the file stays second.
    EXPECT_EQ(DevicesFile(), (ordered_json{{"127.0.0.9", "Other"}, {"127.0.0.5", "Phone One"}}));

    // Done: back to the content, the overlay closed, the session stopped.
    ASSERT_TRUE(WaitUntil([&] { return !OwnVisible(form.Controls().WiFiDevicesPanel); }));
    EXPECT_TRUE(ViewsAre(true, false, false));
    // Finishing the switch closes the overlay, and that close is the only counted step.
    EXPECT_EQ(form.NetworkDevices().SwitchingSeq(), seq + 1);
    // tcpip runs on the USB serial first; connect is given the bare address without a port.
    EXPECT_EQ(PanelCalls(adb), (Calls{{"-s", "USB123", "tcpip", "5555"}, {"connect", "127.0.0.5"}}));
}

TEST_F(NetworkDevicesTest, AFailedConnectShowsTheErrorViewAndKeepsThePhone)
{
    // One text of each failure kind that IsConnectFailure recognises.
    const char *const failures[] = {
        "cannot connect to 127.0.0.5:5555: No route to host (113)\n",
        "cannot resolve host '127.0.0.5' and port 5555: Name or service not known\n",
        "failed to connect to '127.0.0.5:5555': Connection refused\n",
    };
    ConnectUsbSession("127.0.0.5");
    OpenPanel();
    for (const char *failure : failures) {
        adb.SetScenario({{"rules", json::array({FakeAdb::Rule({"connect", "*"}, FakeAdb::Reply(failure))})}});
        form.Controls().EnableWiFiBtn->click();
        // The error view replaces the waiting view while the overlay stays open.
        ASSERT_TRUE(WaitUntil([&] { return ViewsAre(false, false, true); })) << failure;
        EXPECT_TRUE(OwnVisible(form.Controls().WiFiDevicesPanel));
        ASSERT_EQ(RowsOf(form).size(), 1u);
        EXPECT_EQ(RowsOf(form)[0].ip, "127.0.0.5");
        // The file entry written at the start of the switch is kept even though the connect
        // failed.
        EXPECT_EQ(DevicesFile(), (ordered_json{{"127.0.0.5", "Phone One"}}));

        // Returns to the content view so that the next failure text starts from the same state.
        form.Controls().WiFiDevicesCloseBtn->click();
        EXPECT_TRUE(ViewsAre(true, false, false));
    }
}

TEST_F(NetworkDevicesTest, APhoneWithoutAPlainAddressIsNeverSwitched)
{
    // The reported address carries extra words and so fails IsIPv4Address.
    ConnectUsbSession("127.0.0.5 kill-server");
    OpenPanel();
    form.Controls().EnableWiFiBtn->click();
    // Nothing changes: no waiting view, no row, no file and no adb command.
    EXPECT_TRUE(ViewsAre(true, false, false));
    EXPECT_TRUE(RowsOf(form).empty());
    EXPECT_FALSE(DevicesFile().has_value());
    EXPECT_TRUE(PanelCalls(adb).empty());
}

TEST_F(NetworkDevicesTest, SwitchingBackToUsbForgetsThePhoneAndRunsUsbWithoutStoppingTheSession)
{
    config.DevicesJson["127.0.0.5"] = "Phone One";
    config.DevicesJson["127.0.0.9"] = "Other";
    form.AddListItem("127.0.0.5", true, "Phone One");
    form.AddListItem("127.0.0.9", false, "Other");
    remote.SetSerial("127.0.0.5:5555");
    form.Connected("Phone One", "127.0.0.5");
    OpenPanel();
    const std::int32_t seq = form.NetworkDevices().SwitchingSeq();

    // Switching back needs no adb answer first: the overlay closes, the count rises and the row
    // and file entry go before the check.
    form.Controls().DisableWiFiBtn->click();
    EXPECT_FALSE(OwnVisible(form.Controls().WiFiDevicesPanel));
    EXPECT_EQ(form.NetworkDevices().SwitchingSeq(), seq + 1);
    EXPECT_EQ(RowsOf(form), (std::vector<RowState>{{"Other", "127.0.0.9", 3, 0}}));
    EXPECT_EQ(DevicesFile(), (ordered_json{{"127.0.0.9", "Other"}}));
    // The usb command runs afterwards, so the test waits for it in the log.
    ASSERT_TRUE(adb.WaitForCall("usb"));
    EXPECT_EQ(PanelCalls(adb), (Calls{{"-s", "127.0.0.5:5555", "usb"}}));
    // Only the network setting is undone; the open session keeps its address.
    EXPECT_EQ(form.PhoneIP(), "127.0.0.5"); // the session goes on
}

TEST_F(NetworkDevicesTest, ClickingARowConnectsOrDisconnectsAndOnSuccessEndsTheSession)
{
    struct Case {
        bool online;
        const char *reply;
        std::vector<std::string> call;
        bool done;
    };
    // An offline row is connected and an online row disconnected. A round is done only when the
    // reply is not a failure text, and "cannot resolve host" counts as a failure for a disconnect
    // too.
    const Case cases[] = {
        {false, "connected to 127.0.0.7:5555\n", {"connect", "127.0.0.7"}, true},
        {true, "disconnected 127.0.0.7\n", {"disconnect", "127.0.0.7"}, true},
        {false, "failed to connect to '127.0.0.7:5555': Connection refused\n", {"connect", "127.0.0.7"}, false},
        {false, "cannot connect to 127.0.0.7:5555\n", {"connect", "127.0.0.7"}, false},
        {true, "cannot resolve host\n", {"disconnect", "127.0.0.7"}, false},
    };
    form.AddListItem("127.0.0.7", false, "Seven");
    for (const Case &c : cases) {
        adb.SetScenario({{"rules", json::array({FakeAdb::Rule({"*connect", "*"}, FakeAdb::Reply(c.reply))})}});
        // The detection of an earlier round may still be listing.
        const std::size_t before = adb.Calls().size();
        // Exactly one panel command must follow the click in each round.
        const std::size_t panelBefore = PanelCalls(adb).size();
        // Sets the online state that chooses between connect and disconnect for this round.
        form.AddListItem("127.0.0.7", c.online, "");
        OpenPanel();
        const std::int32_t seq = form.NetworkDevices().SwitchingSeq();
        ClickRow(0);
        // No session is open, so the job starts a detection after the command.
        ASSERT_TRUE(WaitForCallAfter(adb, before, c.call[0] + " 127.0.0.7", "devices -l")) << c.reply;
        const Calls calls = PanelCalls(adb);
        ASSERT_EQ(calls.size(), panelBefore + 1) << c.reply;
        EXPECT_EQ(calls.back(), c.call);
        if (c.done) {
            EXPECT_TRUE(WaitUntil([&] { return !OwnVisible(form.Controls().WiFiDevicesPanel); })) << c.reply;
            EXPECT_EQ(form.NetworkDevices().SwitchingSeq(), seq + 1);
        } else {
            // Lets any queued result reach the form before the overlay and count are checked.
            QCoreApplication::processEvents();
            EXPECT_TRUE(OwnVisible(form.Controls().WiFiDevicesPanel)) << c.reply;
            EXPECT_EQ(form.NetworkDevices().SwitchingSeq(), seq);
        }
        // Leaves the panel so that the next round's OpenPanel starts from a closed overlay.
        form.Controls().WiFiDevicesBackBtn->click();
    }
}

TEST_F(NetworkDevicesTest, AResultArrivingAfterTheUserLeftThePanelIsDropped)
{
    // Three ways of leaving the overlay while the connect is still sleeping in adb.
    const std::vector<std::function<void(MainWindow &)>> leaves = {
        [](MainWindow &f) { f.Controls().WiFiDevicesBackBtn->click(); },
        [](MainWindow &f) { f.Controls().DeviceManagerBtn->click(); },
        [](MainWindow &f) { f.Controls().WiFiDevicesPanel->OnClick(); },
    };
    adb.SetScenario(
        {{"rules",
          json::array({FakeAdb::Rule({"connect", "*"}, Slow(FakeAdb::Reply("connected to 127.0.0.7:5555\n"), 0.3))})}});
    form.AddListItem("127.0.0.7", false, "Seven");
    for (const auto &leave : leaves) {
        OpenPanel();
        const std::size_t before = adb.Calls().size();
        ClickRow(0);
        ASSERT_TRUE(WaitForCallAfter(adb, before, "", "connect 127.0.0.7"));
        leave(form);
        EXPECT_FALSE(OwnVisible(form.Controls().WiFiDevicesPanel));
        // Read after leaving, so the leaving itself is not counted; the late result must add
        // nothing.
        const std::int32_t seq = form.NetworkDevices().SwitchingSeq();
        // A detection follows the dropped result; a result that was not dropped would close and count again.
        ASSERT_TRUE(WaitForCallAfter(adb, before, "connect 127.0.0.7", "devices -l"));
        QCoreApplication::processEvents();
        EXPECT_EQ(form.NetworkDevices().SwitchingSeq(), seq);
        adb.SetScenario(
            {{"rules", json::array({FakeAdb::Rule({"connect", "*"}, Slow(FakeAdb::Reply("connected\n"), 0.3))})}});
    }
}

TEST_F(NetworkDevicesTest, ClosingOrCancellingWhileSwitchingKeepsTheViews)
{
    adb.SetScenario(
        {{"rules", json::array({FakeAdb::Rule({"connect", "*"}, Slow(FakeAdb::Reply("connected\n"), 0.2))})}});
    ConnectUsbSession("127.0.0.5");
    OpenPanel();
    form.Controls().EnableWiFiBtn->click();
    // The back button closes the overlay during the 0.2 s connect, but the switch keeps running.
    form.Controls().WiFiDevicesBackBtn->click();
    OpenPanel();
    EXPECT_TRUE(ViewsAre(false, true, false)); // still waiting, until cancelled
    // Cancelling returns to the content view without waiting for adb, and the connect command
    // still reaches it.
    form.Controls().WiFiDevicesWaitCancelBtn->click();
    EXPECT_TRUE(ViewsAre(true, false, false));
    ASSERT_TRUE(adb.WaitForCall("connect 127.0.0.5"));
}

TEST_F(NetworkDevicesTest, ForgettingARowDisconnectsItsAddressAndRewritesTheFile)
{
    config.DevicesJson["127.0.0.7"] = "Seven";
    // An entry whose key is not a plain address, to check that it never reaches an adb command
    // line.
    config.DevicesJson["127.0.0.1 kill-server"] = "Bad";
    config.DevicesJson["127.0.0.8"] = "Eight";
    form.AddListItem("127.0.0.7", true, "Seven");
    form.AddListItem("127.0.0.1 kill-server", false, "Bad");
    form.AddListItem("127.0.0.8", false, "Eight");
    OpenPanel();
    const std::int32_t seq = form.NetworkDevices().SwitchingSeq();
    const auto removeButton = [&](int index) {
        return form.Controls().WiFiDevicesListBox->RowWidget(index)->findChild<QPushButton *>(
            QStringLiteral("WiFiDevicesRemoveBtn"));
    };

    // A name that is no address is forgotten without reaching adb; a click on it does nothing.
    ClickRow(1);
    // The bad row goes from the file at once and produces no adb call.
    removeButton(1)->click();
    EXPECT_EQ(DevicesFile(), (ordered_json{{"127.0.0.7", "Seven"}, {"127.0.0.8", "Eight"}}));
    // After the removal Eight is row 1; then Seven, which is online, is removed as row 0. Offline
    // and online rows both get a disconnect.
    removeButton(1)->click();
    removeButton(0)->click();
    EXPECT_TRUE(RowsOf(form).empty());
    EXPECT_EQ(DevicesFile(), ordered_json::object());
    ASSERT_TRUE(WaitUntil([&] { return PanelCalls(adb).size() == 2; }));
    Calls calls = PanelCalls(adb);
    // The two disconnects run as separate jobs and may be logged in either order, so they are
    // sorted before the comparison.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Calls{{"disconnect", "127.0.0.7"}, {"disconnect", "127.0.0.8"}}));
    EXPECT_EQ(form.NetworkDevices().SwitchingSeq(), seq);
    EXPECT_TRUE(OwnVisible(form.Controls().WiFiDevicesPanel));
    // Forgetting leaves the overlay open and shows its empty view once the last row is gone.
    EXPECT_TRUE(form.findChild<QWidget *>(QStringLiteral("WiFiDevicesEmptyPanel"))->isVisible());
}

TEST_F(NetworkDevicesTest, ALongPhoneNameLeavesEachRowsForgetButtonInSight)
{
    const std::string name = "Samsung Galaxy S23 Ultra 5G";
    form.AddListItem("192.168.1.23", false, name);
    form.AddListItem("192.168.1.24", true, name);
    // Gives the second row the online state and the session's serial, which is the case the
    // comment calls bold.
    form.UpdateRowStates({"192.168.1.24:5555"}, "192.168.1.24:5555"); // the second row's name is bold
    OpenPanel();
    DeviceListBox *list = form.Controls().WiFiDevicesListBox;
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE("row " + std::to_string(index));
        QWidget *row = list->RowWidget(index);
        ASSERT_NE(row, nullptr);
        const auto *remove = row->findChild<QPushButton *>(QStringLiteral("WiFiDevicesRemoveBtn"));
        ASSERT_TRUE(remove->isVisible());
        const QRect removeArea(remove->mapTo(list->viewport(), QPoint(0, 0)), remove->size());
        // The whole forget button must lie inside the list's viewport, so the long name cannot
        // push it out of sight.
        EXPECT_TRUE(list->viewport()->rect().contains(removeArea));
        // The label's tooltip carries the full name.
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("WiFiDevicesNameLabel"))->toolTip().toStdString(), name);
    }
}

TEST_F(NetworkDevicesTest, WithTheRealAdbThePhoneMovesToTheNetworkAndBack)
{
    using namespace std::chrono_literals;
    testing::AdbLab lab;
    ASSERT_TRUE(lab.Start());
    // The window's adb commands go to this test's adb server, through the adb on PATH.
    for (const auto &[key, value] : lab.Environment())
        ::setenv(key.c_str(), value.c_str(), 1);
    const std::string programFolder = lab.Dir().File("program") + "/";
    std::filesystem::create_directories(programFolder);
    // Points the application at a new empty folder inside the lab directory, created just above.
    SetAppPath(programFolder);
    testing::SimPhone *phone = lab.AddPhone();
    ASSERT_NE(phone, nullptr);
    // The lab connects the phone over the network itself, so it is listed before the session
    // treats it as a USB phone.
    lab.Adb({"connect", phone->Serial()});
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", 5s));

    // The session's phone as if on USB, at the address it reported.
    remote.SetSerial(phone->Serial());
    form.Connected("Sim Phone", phone->address);
    OpenPanel();
    form.Controls().EnableWiFiBtn->click();
    // The real tcpip and connect take much longer than the scripted ones, hence the 20 s limit.
    ASSERT_TRUE(WaitUntil([&] { return !OwnVisible(form.Controls().WiFiDevicesPanel); }, 20s)) << lab.LogTails();
    EXPECT_TRUE(ViewsAre(true, false, false));
    const std::string wifiSerial = phone->address + ":5555";
    ASSERT_TRUE(lab.WaitForState(wifiSerial, "device", 5s)) << lab.LogTails();
    devices.RefreshWiFi();
    // Tag 0 because the session serial is still the phone's first serial, not address:5555.
    EXPECT_TRUE(WaitUntil([&] { return RowsOf(form) == std::vector<RowState>{{"Sim Phone", phone->address, 4, 0}}; }));

    // Now as the network session: back to USB.
    remote.SetSerial(wifiSerial);
    form.Controls().DisableWiFiBtn->click();
    // After usb, the network serial must turn offline within 10 s, while the row and the file
    // entry are removed at once.
    EXPECT_TRUE(lab.WaitForState(wifiSerial, "offline", 10s)) << lab.LogTails();
    EXPECT_TRUE(RowsOf(form).empty());
    EXPECT_EQ(DevicesFile(), ordered_json::object());
    // Lets any listing started by the switch finish before the fixture is torn down.
    EXPECT_TRUE(WaitUntil([&] { return listingsInFlight.load() == 0; }));
}

// The whole client: rows from "devices.cfg" at start, their states from the tracker's listing.
TEST(NetworkDevicesClient, RowsComeFromTheFileAndTheirStatesFromAdb)
{
    test::TempConfigHome home;
    test::FakeAdb adb;
    // A file with the three-byte prefix that DevicesFile also expects.
    test::TempConfigHome::Write(home.SettingsFolder() + "devices.cfg",
                                "\xEF\xBB\xBF{\"127.0.0.2\":\"Two\",\"127.0.0.3\":\"Three\"}");
    adb.SetScenario(
        {{"rules",
          json::array({FakeAdb::Rule({"devices", "-l"},
                                     FakeAdb::Reply("List of devices attached\n"
                                                    "127.0.0.3:5555         unauthorized transport_id:1\n\n"))})}});
    ClientStart start;
    start.ProgramFile = adb.Folder() + "Pivrel";
    start.PassPause = std::chrono::milliseconds(20);
    auto client = std::make_unique<Client>(start);
    MainWindow &form = client->MainForm();
    // The rows exist straight after construction with the default picture, before any listing has
    // run.
    EXPECT_EQ(RowsOf(form)[0], (RowState{"Two", "127.0.0.2", 3, 0}));
    client->Devices().RefreshWiFi();
    EXPECT_TRUE(WaitUntil([&] {
        return RowsOf(form) == std::vector<RowState>{{"Two", "127.0.0.2", 3, 0}, {"Three", "127.0.0.3", 4, 0}};
    }));
    // Together with the wait below, no detection pass is left running when the client is
    // destroyed.
    client->Devices().SetHasConnection(true); // no further detection pass
    EXPECT_TRUE(WaitUntil([&] { return !client->Devices().Scanning(); }));
}

// A click on a network row runs "adb connect" and then asks the tracker to
// detect; a client that ends while that job is still waiting for adb must not
// have freed the tracker (the sanitizers see a late call on freed memory).
TEST(NetworkDevicesClient, EndingTheClientWhileARowsConnectIsInFlightIsSafe)
{
    test::TempConfigHome home;
    test::FakeAdb adb;
    // Written without the prefix, yet its row is shown, since row 0 must exist for the click.
    test::TempConfigHome::Write(home.SettingsFolder() + "devices.cfg", "{\"127.0.0.2\":\"Two\"}");
    adb.SetScenario(
        {{"rules", json::array({FakeAdb::Rule({"connect", "*"}, Slow(FakeAdb::Reply("connected\n"), 1))})}});
    ClientStart start;
    start.ProgramFile = adb.Folder() + "Pivrel";
    start.PassPause = std::chrono::milliseconds(20);
    auto client = std::make_unique<Client>(start);
    MainWindow &form = client->MainForm();
    form.show();
    form.Controls().DeviceManagerBtn->click();
    QCoreApplication::processEvents(); // lays the rows out
    QWidget *row = form.Controls().WiFiDevicesListBox->RowWidget(0);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
    ASSERT_TRUE(adb.WaitForCall("connect 127.0.0.2"));
    // Destroys the client while the connect is still pending; the test passes if nothing touches
    // freed memory afterwards.
    client.reset();
}

} // namespace
} // namespace pivrel
