// The whole client against the scripted adb and the simulated device-side
// server: a listed phone is connected, mirrored and operated, and once the
// server closes the client waits and detects again. Also the quality each
// connection asks for.
#include "shell/main/Client.h"
#include "tests/fakes/PhoneCommandPipe.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/shell/main/MainWindowFixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pivrel {
namespace {

using nlohmann::json;
using test::FakeAdb;
using test::RunAsTrackerJob;
using test::WaitUntil;

// One attached USB phone; its model field is the name the connecting label shows.
const std::string kListedPhone =
    "List of devices attached\nSIM123         device usb:1-1 product:sim model:Sim_Phone device:sim transport_id:1\n";

// What the scripted adb answers for a session; the launch starts the simulated
// server with log and command pipe in `folder`, or only waits when serverLog is empty.
json SessionRules(const std::string &folder, bool startServer, const std::string &deviceList)
{
    json launch = FakeAdb::Reply("");
    if (startServer)
        launch["exec"] = json::array({PIVREL_SIMSERVER, "--port", "{port}", "--tunnel", "{tunnel}", "--size", "100x200",
                                      "--fps", "15", "--log", folder + "server.log", "--commands",
                                      folder + "server.commands", "--", "{args}"});
    else
        launch["sleep"] = 30;
    json push = FakeAdb::Reply("");
    push["sleep"] = 0.3; // keeps the connecting page up long enough to be seen
    // Answers the device list, the push, the route query, the manufacturer query and the server
    // launch. The route's src address becomes the phone's IP, and the manufacturer reply makes
    // IsOppoDevice true.
    return {{"rules", json::array({
                          FakeAdb::Rule({"devices", "-l"}, json::array({FakeAdb::Reply(deviceList)})),
                          FakeAdb::Rule({"-s", "*", "push", "..."}, json::array({push})),
                          FakeAdb::Rule({"-s", "*", "shell", "ip", "route"},
                                        json::array({FakeAdb::Reply(
                                            "192.168.1.0/24 dev wlan0 proto kernel scope link src 192.168.1.23\n")})),
                          FakeAdb::Rule({"-s", "*", "shell", "getprop", "ro.product.manufacturer"},
                                        json::array({FakeAdb::Reply("OPPO\r\n")})),
                          FakeAdb::Rule({"-s", "*", "shell", "CLASSPATH=*", "..."}, json::array({launch})),
                      })}};
}

// Keeps each log entry's hex field in order. Lines that do not parse, or lack hex, are skipped, so
// a half-written last line is ignored and not thrown.
std::vector<std::string> ServerMessagesHex(const std::string &log)
{
    std::vector<std::string> hex;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const auto entry = json::parse(line, nullptr, false);
        if (entry.is_object() && entry.contains("hex"))
            hex.push_back(entry["hex"].get<std::string>());
    }
    return hex;
}

// Counts recorded adb calls containing the text anywhere, so longer command lines match too.
std::size_t CountCalls(const FakeAdb &adb, const std::string &text)
{
    const auto lines = adb.CallLines();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; }));
}

// A key event message: type 0, action, key code, no repeat, meta state.
std::string KeyMessage(bool down, unsigned code, unsigned meta = 0)
{
    char hex[32];
    // Example: KeyMessage(true, 4) gives "00", "00", "00000004", then two runs of "00000000", 26
    // hex digits. The up message has action "01".
    std::snprintf(hex, sizeof hex, "00%02x%08x00000000%08x", down ? 0u : 1u, code, meta);
    return hex;
}

class ClientRoadTest : public testing::Test {
protected:
    // Ends the client while the fake adb and the temporary home still exist.
    ~ClientRoadTest() override { client.reset(); }

    void Start()
    {
        ClientStart start;
        start.ProgramFile = adb.Folder() + "Pivrel";
        start.PassPause = std::chrono::milliseconds(20);
        client = std::make_unique<Client>(start);
    }

    // Rereads the whole log on each poll until the message appears, and returns false if it never
    // does.
    bool ServerLogged(const std::string &hex) const
    {
        return WaitUntil([&] {
            const auto all = ServerMessagesHex(adb.Folder() + "server.log");
            return std::find(all.begin(), all.end(), hex) != all.end();
        });
    }

    // Writes a JSON command to the simulated server's command pipe, waiting through WaitUntil
    // until it is ready.
    bool ServerCommand(const json &command) const
    {
        return test::WritePhoneCommand(adb.Folder() + "server.commands", command,
                                       [](const std::function<bool()> &ready) { return WaitUntil(ready); });
    }

    test::TempConfigHome home;
    FakeAdb adb;
    std::unique_ptr<Client> client;
};

TEST_F(ClientRoadTest, ListedPhoneIsMirroredUntilTheServerClosesThenDetectionStartsAgain)
{
    adb.SetScenario(SessionRules(adb.Folder(), true, kListedPhone));
    Start();
    MainWindow &form = client->MainForm();

    // The 0.3 s sleep on push keeps the connecting panel up long enough for this wait to see it.
    ASSERT_TRUE(WaitUntil([&] { return OwnVisible(form.Controls().ConnectPanel); }));
    EXPECT_EQ(form.Controls().ConnectLabel->text(), QStringLiteral("Connecting to Sim_Phone"));
    EXPECT_FALSE(OwnVisible(form.Controls().WaitPanel));

    ASSERT_TRUE(WaitUntil([&] { return OwnVisible(form.Controls().RemotePanel); }));
    EXPECT_FALSE(OwnVisible(form.Controls().ConnectPanel));
    EXPECT_TRUE(client->Devices().Connected());
    EXPECT_EQ(form.Controls().MasterBtn->text(), QStringLiteral("Pivrel Simulated Phone"));
    EXPECT_EQ(form.PhoneIP(), "192.168.1.23");
    EXPECT_TRUE(OwnVisible(form.Controls().EnableWiFiBtn));
    EXPECT_FALSE(OwnVisible(form.Controls().WiFiNotFoundLabel));
    EXPECT_TRUE(OwnVisible(form.Controls().WiFiDevicesPlaceholder2Panel));
    // One detection pass, and the network-device list asked for on the report and on the connection.
    EXPECT_TRUE(WaitUntil([&] { return CountCalls(adb, "devices -l") >= 3; }));
    EXPECT_TRUE(WaitUntil([&] { return form.IsOppoDevice(); }));

    // The tracker's reports do not take the page away from a session.
    ASSERT_TRUE(RunAsTrackerJob([&] { form.WaitDevice(); }));
    EXPECT_TRUE(OwnVisible(form.Controls().RemotePanel));

    // The server closes: back to waiting, with a new detection that lists no phone.
    adb.SetScenario(SessionRules(adb.Folder(), true, "List of devices attached\n"));
    // The count is taken before the close, so the later wait needs a detection made after it.
    const std::size_t listed = CountCalls(adb, "devices -l");
    ASSERT_TRUE(ServerCommand({{"close", true}}));
    ASSERT_TRUE(WaitUntil([&] { return OwnVisible(form.Controls().WaitPanel); }));
    EXPECT_FALSE(OwnVisible(form.Controls().RemotePanel));
    EXPECT_FALSE(client->Devices().Connected());
    EXPECT_TRUE(form.Controls().MasterBtn->text().isEmpty());
    EXPECT_FALSE(OwnVisible(form.Controls().WiFiDevicesPlaceholder2Panel));
    EXPECT_FALSE(form.IsOppoDevice());
    EXPECT_EQ(form.PhoneIP(), "");
    // The phone name stays after the session ends, while the IP and the Oppo flag are cleared.
    EXPECT_EQ(form.PhoneName(), "Pivrel Simulated Phone");
    EXPECT_TRUE(WaitUntil([&] { return CountCalls(adb, "devices -l") > listed; }));
}

TEST_F(ClientRoadTest, ButtonsAndKeysReachThePhone)
{
    adb.SetScenario(SessionRules(adb.Folder(), true, kListedPhone));
    Start();
    MainWindow &form = client->MainForm();
    ASSERT_TRUE(WaitUntil([&] { return OwnVisible(form.Controls().RemotePanel); }));

    struct Case {
        QAbstractButton *button;
        unsigned code;
    };
    // The horizontal and vertical buttons of each pair send the same code.
    const Case cases[] = {
        {form.Controls().HBackBtn, 4},       {form.Controls().VBackBtn, 4},        {form.Controls().HHomeBtn, 3},
        {form.Controls().VHomeBtn, 3},       {form.Controls().HSwitchBtn, 187},    {form.Controls().VSwitchBtn, 187},
        {form.Controls().VolumePlusBtn, 24}, {form.Controls().VolumeMinusBtn, 25}, {form.Controls().VolumeMuteBtn, 164},
    };
    const std::string log = adb.Folder() + "server.log";
    // The screen-off message the session sends as it connects goes before any button's.
    ASSERT_TRUE(ServerLogged("0900"));
    for (const Case &c : cases) {
        // The log is counted before the click so only the two messages it adds, down then up, are
        // compared.
        const std::size_t before = ServerMessagesHex(log).size();
        c.button->click();
        ASSERT_TRUE(WaitUntil([&] { return ServerMessagesHex(log).size() >= before + 2; }));
        const auto all = ServerMessagesHex(log);
        const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(before),
                                            all.begin() + static_cast<std::ptrdiff_t>(before) + 2);
        EXPECT_EQ(sent, (std::vector<std::string>{KeyMessage(true, c.code), KeyMessage(false, c.code)}))
            << c.button->objectName().toStdString();
    }
    // Only the power button's down message is checked.
    form.Controls().PowerBtn->click();
    EXPECT_TRUE(ServerLogged(KeyMessage(true, 26)));

    // Tab goes to the phone; the focus stays where it was.
    form.activateWindow();
    form.Controls().RemoteBtn->setFocus();
    QTest::keyClick(form.Controls().RemoteBtn, Qt::Key_Tab);
    EXPECT_TRUE(ServerLogged(KeyMessage(true, 61)));
    EXPECT_TRUE(ServerLogged(KeyMessage(false, 61)));
    QTest::keyClick(form.Controls().RemoteBtn, Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift with Tab sends the same code 61 with meta state 0x41.
    EXPECT_TRUE(ServerLogged(KeyMessage(true, 61, 0x41)));
    EXPECT_EQ(form.focusWidget(), form.Controls().RemoteBtn);
}

// The quality each connection asks for shows in the bit rate of the server's launch.
TEST(ConfigAndConnect, QualityFollowsTheTrackBarOfTheKindOfConnection)
{
    struct Case {
        std::string serial;
        int usb;
        int wifi;
        std::string bitRate;
    };
    // A serial without an address reads the USB track bar and an address with a port reads the
    // Wi-Fi one. A value of 0 gives 2000000 on either kind, 4 on USB gives 16000000 and 8 on Wi-Fi
    // gives 32000000.
    const Case cases[] = {
        {"0123456789ABCDEF", 4, 8, " 1920 16000000 "},
        {"0123456789ABCDEF", 0, 8, " 1920 2000000 "},
        {"192.168.1.5:5555", 8, 0, " 1920 2000000 "},
        {"192.168.1.5:5555", 0, 8, " 1920 32000000 "},
    };
    for (const Case &c : cases) {
        // A fresh fixture for each case, so every connection starts from its own window and
        // scripted adb.
        test::MainWindowFixture f;
        // No server runs; only the launch command line is checked.
        f.adb.SetScenario(SessionRules(f.adb.Folder(), false, ""));
        f.form.Controls().UsbQualityTrackBar->setValue(c.usb);
        f.form.Controls().WiFiQualityTrackBar->setValue(c.wifi);
        f.form.ConfigAndConnect(c.serial);
        // Waits for the launch call before reading the lines, which are printed if it never came.
        const bool launched = f.adb.WaitForCall("app_process");
        const auto lines = f.adb.CallLines();
        ASSERT_TRUE(launched) << c.serial << ": " << testing::PrintToString(lines);
        const auto launch = std::find_if(lines.begin(), lines.end(), [](const std::string &l) {
            return l.find("app_process") != std::string::npos;
        });
        // Spaces around the numbers make the match a whole argument next to 1920.
        EXPECT_NE(launch->find(c.bitRate), std::string::npos) << *launch;
    }
}

} // namespace
} // namespace pivrel
