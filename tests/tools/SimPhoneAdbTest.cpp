// pivrel-simphone driven by the real Debian adb: listing, authorisation, shell exit codes,
// push, both tunnels with the simulated server behind them, tcpip and usb, a phone vanishing.

#include "tests/tools/support/AdbLab.h"
#include "tests/tools/support/JsonLog.h"
#include "tests/tools/support/TestDecoder.h"
#include "tools/simphone/ControlWire.h"
#include "tools/simphone/SocketIo.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

using namespace pivrel::simphone;
using namespace pivrel::testing;
using pivrel::UniqueFd;
using namespace std::chrono_literals;

namespace {

// Bound of every wait for the simulated server or phone: a process start, an
// encoder start and a few frames, which a busy machine may stretch to seconds.
constexpr std::chrono::seconds kBound{30};

// The launch command up to its last four words; each caller appends them, and the forward test
// differs from the others only in the first appended word.
const char kLaunch[] = "CLASSPATH=/data/local/tmp/piv-rel.jar app_process / lab.pivrel.Server 1920 2000000 60 ";

// Splits on runs of whitespace; an empty or blank line yields an empty vector, which the callers'
// size checks then catch.
std::vector<std::string> Words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Each test gets its own AdbLab, so phones, serials and adb state do not carry from one test to
// the next.
class SimPhoneAdbTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an adb
    // server that never came up.
    void SetUp() override { ASSERT_TRUE(lab.Start()) << "the adb server did not start"; }
    void TearDown() override
    {
        // The lab's log tails are printed only for failing tests, to keep passing runs quiet.
        if (HasFailure())
            std::cerr << lab.LogTails();
    }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
    // functions returning void. A phone whose connect output does not match is still returned,
    // with the test already marked failed.
    SimPhone *ConnectedPhone(const std::vector<std::string> &options = {})
    {
        SimPhone *phone = lab.AddPhone(options);
        EXPECT_NE(phone, nullptr);
        if (!phone)
            return nullptr;
        const auto r = lab.Adb({"connect", phone->Serial()});
        EXPECT_NE(r.output.find("connected to " + phone->Serial()), std::string::npos) << r.output;
        return phone;
    }

    CommandResult Shell(const SimPhone &phone, const std::string &command)
    {
        return lab.Adb({"-s", phone.Serial(), "shell", command});
    }

    // The local file holds 300000 bytes, the count the push test expects the phone to log. The
    // ASSERT here only leaves this helper, so callers must check HasFatalFailure themselves.
    void Push(const SimPhone &phone)
    {
        const std::string file = lab.Dir().File("piv-rel");
        std::ofstream(file) << std::string(300000, 'j');
        const auto r = lab.Adb({"-s", phone.Serial(), "push", file, "/data/local/tmp/piv-rel.jar"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }

    // Pushes the jar, sets up the reverse tunnel to a port of ours, launches the server and
    // takes its two connections.
    void LaunchOverReverse(const SimPhone &phone, ChildProcess &launch, UniqueFd &video, UniqueFd &control)
    {
        Push(phone);
        // Port 0 lets the kernel choose a free port, which is then read back and handed to adb
        // reverse.
        UniqueFd listener = ListenTcp("127.0.0.1", 0);
        const std::string port = std::to_string(LocalPort(listener.Get()));
        // Maps the phone's abstract socket pivrel to our loopback port, so the server's outgoing
        // connections arrive at this listener.
        ASSERT_EQ(lab.Adb({"-s", phone.Serial(), "reverse", "localabstract:pivrel", "tcp:" + port}).exitCode, 0);
        // StartAdb leaves the shell running in launch; the server lives only as long as this adb
        // client.
        ASSERT_TRUE(lab.StartAdb(launch, {"-s", phone.Serial(), "shell", std::string(kLaunch) + "false 0 false true"}));
        // The first connection accepted is taken as video and the second as control, so the order
        // of these accepts matters.
        video = AcceptWithin(listener.Get(), kBound);
        ASSERT_TRUE(video.Valid());
        control = AcceptWithin(listener.Get(), kBound);
        ASSERT_TRUE(control.Valid());
    }

    // A connected phone running the server over the reverse tunnel; nullptr on failure.
    SimPhone *PhoneRunningServer(ChildProcess &launch, UniqueFd &video, UniqueFd &control)
    {
        SimPhone *phone = ConnectedPhone();
        if (phone)
            LaunchOverReverse(*phone, launch, video, control);
        // HasFatalFailure catches ASSERTs that fired inside LaunchOverReverse. Those only returned
        // from that helper, so without this check a half-launched phone would be handed back.
        return phone && !HasFatalFailure() ? phone : nullptr;
    }

    AdbLab lab;
};

TEST_F(SimPhoneAdbTest, ListedAsDeviceWithProductModelAndDevice)
{
    SimPhone *phone = ConnectedPhone({"--model", "Sim Phone 7"});
    ASSERT_NE(phone, nullptr);
    const auto r = lab.Adb({"devices", "-l"});
    std::string line;
    std::istringstream in(r.output);
    // Skips lines until one starts with the serial. If none does, line ends up empty or holding
    // the last line read, and the size check below fails with the whole listing printed.
    while (std::getline(in, line) && line.rfind(phone->Serial(), 0) != 0) {
    }
    const auto w = Words(line);
    ASSERT_GE(w.size(), 5u) << r.output;
    EXPECT_EQ(w[1], "device");
    EXPECT_EQ(w[2], "product:pivrel_sim");
    // adb shows the model's space as an underscore, so "Sim Phone 7" is listed as Sim_Phone_7.
    EXPECT_EQ(w[3], "model:Sim_Phone_7");
    EXPECT_EQ(w[4], "device:pivrelsim");
}

TEST_F(SimPhoneAdbTest, ShellCommandsCarryOutputAndExitCodes)
{
    SimPhone *phone = ConnectedPhone({"--manufacturer", "OPPO", "--locale", "de-DE"});
    ASSERT_NE(phone, nullptr);
    // Both the output and the exit code pass through adb. An unset property prints a bare newline,
    // and an unknown command ends with 127.
    const struct {
        const char *command;
        const char *output;
        int exitCode;
    } cases[] = {
        {"getprop ro.product.manufacturer", "OPPO\n", 0},
        {"getprop ro.product.locale", "de-DE\n", 0},
        {"getprop no.such.property", "\n", 0},
        {"echo hello world", "hello world\n", 0},
        {"false", "", 1},
        {"frobnicate now", "/system/bin/sh: frobnicate: inaccessible or not found\n", 127},
    };
    for (const auto &c : cases) {
        const auto r = Shell(*phone, c.command);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.command;
        EXPECT_EQ(r.output, c.output) << c.command;
    }
    // The first wlan line's ninth word is the phone's own address.
    const auto routes = Shell(*phone, "ip route");
    ASSERT_EQ(routes.exitCode, 0);
    const auto wlan = routes.output.find("wlan");
    ASSERT_NE(wlan, std::string::npos);
    // If no newline comes before "wlan", rfind returns npos and npos + 1 wraps to 0, the start of
    // the output.
    const auto lineStart = routes.output.rfind('\n', wlan) + 1;
    // If the wlan line is the last one and has no newline, the length becomes huge and substr
    // clamps it to the end of the string.
    const auto w = Words(routes.output.substr(lineStart, routes.output.find('\n', wlan) - lineStart));
    ASSERT_GE(w.size(), 9u);
    EXPECT_EQ(w[8], phone->address);
}

TEST_F(SimPhoneAdbTest, PhoneWithoutWlanHasNoRoute)
{
    SimPhone *phone = ConnectedPhone({"--no-wlan"});
    ASSERT_NE(phone, nullptr);
    const auto r = Shell(*phone, "ip route");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.find("wlan"), std::string::npos);
}

TEST_F(SimPhoneAdbTest, PushIsRecordedAndRefusedOutsideWritablePlaces)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    Push(*phone);
    const auto pushed = WaitForJsonLine(phone->log, IsEvent("push"), kBound);
    ASSERT_FALSE(pushed.is_null());
    EXPECT_EQ(pushed["path"], "/data/local/tmp/piv-rel.jar");
    EXPECT_EQ(pushed["bytes"], 300000);
    // Reuses the local file from Push; only the remote path differs, and that path lies outside
    // the phone's writable places.
    const auto refused = lab.Adb({"-s", phone->Serial(), "push", lab.Dir().File("piv-rel"), "/system/piv-rel.jar"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("Permission denied"), std::string::npos) << refused.output;
}

TEST_F(SimPhoneAdbTest, LaunchBeforePushFailsWithExitCode)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    // No jar has been pushed yet, so the launch fails with exit code 1 and an error naming the
    // server class.
    const auto r = Shell(*phone, std::string(kLaunch) + "false 0 false true");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("lab.pivrel.Server"), std::string::npos);
}

TEST_F(SimPhoneAdbTest, ReverseTunnelCarriesTheServerUntilTheAdbClientIsKilled)
{
    ChildProcess launch;
    UniqueFd video, control;
    SimPhone *phone = PhoneRunningServer(launch, video, control);
    ASSERT_NE(phone, nullptr);
    TestDecoder decoder(video.Get());
    DeviceInfo info;
    ASSERT_TRUE(decoder.ReadDeviceInfo(info, kBound));
    EXPECT_EQ(info.width, 880);
    EXPECT_EQ(info.height, 1920);
    // Reads frames until one arrives with the width reported in the device info.
    ASSERT_TRUE(decoder.ReadUntil([](const DecodedFrame &f) { return f.width == 880; }, kBound));

    // Control both ways through the adb streams.
    const std::vector<uint8_t> home = {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(WriteAll(control.Get(), home.data(), home.size()));
    const auto key = WaitForJsonLine(phone->log, IsMessage("inject_keycode"), kBound);
    ASSERT_FALSE(key.is_null());
    EXPECT_EQ(key["keycode"], 3);
    // Tells the phone to set its clipboard. The server then sends that text back over the control
    // connection.
    ASSERT_TRUE(lab.Command(*phone, R"({"clipboard":"from phone"})"));
    uint8_t message[15];
    ASSERT_TRUE(WaitReadable(control.Get(), kBound));
    ASSERT_TRUE(ReadExact(control.Get(), message, sizeof message));
    // 15 bytes are read: 5 bytes of header followed by the 10 bytes of "from phone".
    EXPECT_EQ(std::string(reinterpret_cast<char *>(message) + 5, 10), "from phone");

    // The launch lives as long as the shell stream: killing the adb client ends the server.
    launch.Kill();
    EXPECT_FALSE(WaitForJsonLine(phone->log, IsEvent("end"), kBound).is_null());
    // The predicate never matches, so ReadUntil can only return false, once the video stream has
    // ended or the bound has run out.
    EXPECT_FALSE(decoder.ReadUntil([](const DecodedFrame &) { return false; }, kBound));

    // The first removal succeeds. The second finds no rule left and fails with "not found".
    EXPECT_EQ(lab.Adb({"-s", phone->Serial(), "reverse", "--remove", "localabstract:pivrel"}).exitCode, 0);
    const auto again = lab.Adb({"-s", phone->Serial(), "reverse", "--remove", "localabstract:pivrel"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("not found"), std::string::npos);
}

TEST_F(SimPhoneAdbTest, ServerEndingEndsTheShellWithItsExitCode)
{
    ChildProcess launch;
    UniqueFd video, control;
    SimPhone *phone = PhoneRunningServer(launch, video, control);
    ASSERT_NE(phone, nullptr);
    // The server exits with code 3, and the adb shell passes that same code on to the launch
    // process.
    ASSERT_TRUE(lab.Command(*phone, R"({"exit":3})"));
    EXPECT_EQ(launch.Wait(kBound), std::optional<int>(3));
}

size_t EntriesIn(const std::string &folder)
{
    std::error_code ec;
    // The error_code overload does not throw: a folder that cannot be opened gives an end iterator
    // and so a count of 0.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder, ec), {}));
}

TEST_F(SimPhoneAdbTest, RepeatedSessionsLeaveNoThreadOrDescriptorBehind)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    Push(*phone);
    // The phone's own process is watched through /proc, where task lists its threads and fd lists
    // its open descriptors.
    const std::string proc = "/proc/" + std::to_string(phone->process.Pid());
    ASSERT_EQ(Shell(*phone, "true").exitCode, 0);
    const size_t threads = EntriesIn(proc + "/task"), fds = EntriesIn(proc + "/fd");

    for (int round = 0; round < 8; ++round) {
        ChildProcess launch;
        UniqueFd video, control;
        LaunchOverReverse(*phone, launch, video, control);
        ASSERT_FALSE(HasFatalFailure());
        TestDecoder decoder(video.Get());
        DeviceInfo info;
        ASSERT_TRUE(decoder.ReadDeviceInfo(info, kBound));
        launch.Kill();
        // The count is cumulative: round 0 waits for one end event, and round 7 waits for eight.
        ASSERT_TRUE(WaitForJsonLines(phone->log, IsEvent("end"), static_cast<size_t>(round + 1), kBound));
    }
    // Ended streams are joined when the next one opens.
    ASSERT_EQ(Shell(*phone, "true").exitCode, 0);
    const auto until = std::chrono::steady_clock::now() + kBound;
    // Polls every 20 ms until both counts are back at or below the baseline, or until kBound has
    // passed; the EXPECTs below then judge the last counts.
    while ((EntriesIn(proc + "/task") > threads || EntriesIn(proc + "/fd") > fds) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_LE(EntriesIn(proc + "/task"), threads);
    EXPECT_LE(EntriesIn(proc + "/fd"), fds);
}

TEST_F(SimPhoneAdbTest, ForwardTunnelReachesTheServerAfterItListens)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    Push(*phone);
    const uint16_t port = FreeLoopbackPort();
    const auto forward =
        lab.Adb({"-s", phone->Serial(), "forward", "tcp:" + std::to_string(port), "localabstract:pivrel"});
    ASSERT_EQ(forward.exitCode, 0) << forward.output;

    // Before the server listens, adb takes the connection and closes it.
    UniqueFd early = ConnectTcp("127.0.0.1", port);
    ASSERT_TRUE(early.Valid());
    uint8_t byte;
    ASSERT_TRUE(WaitReadable(early.Get(), kBound));
    // ReadSome returning 0 means end of stream: adb accepted the connection and closed it because
    // nothing was listening yet.
    EXPECT_EQ(ReadSome(early.Get(), &byte, 1), 0);

    ChildProcess launch;
    ASSERT_TRUE(lab.StartAdb(launch, {"-s", phone->Serial(), "shell", std::string(kLaunch) + "true 0 false true"}));
    UniqueFd video;
    // Tries up to 50 times with 100 ms pauses. A connection counts as video only once a byte
    // arrives on it; otherwise it is dropped and retried.
    for (int attempt = 0; attempt < 50 && !video.Valid(); ++attempt) {
        UniqueFd fd = ConnectTcp("127.0.0.1", port);
        if (fd.Valid() && WaitReadable(fd.Get(), kBound) && ReadSome(fd.Get(), &byte, 1) == 1)
            video = std::move(fd);
        else
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(video.Valid());
    // The control connection is simply the next connection through the same rule, made after
    // video.
    UniqueFd control = ConnectTcp("127.0.0.1", port);
    ASSERT_TRUE(control.Valid());
    // The rule is removed before any frame is read. The decoding below checks that the connections
    // already open keep working.
    EXPECT_EQ(lab.Adb({"-s", phone->Serial(), "forward", "--remove", "tcp:" + std::to_string(port)}).exitCode, 0);
    // Open connections outlive the removed rule.
    TestDecoder decoder(video.Get());
    DeviceInfo info;
    ASSERT_TRUE(decoder.ReadDeviceInfo(info, kBound));
    ASSERT_TRUE(decoder.ReadUntil([](const DecodedFrame &f) { return f.height == 1920; }, kBound));
    launch.Kill();
}

TEST_F(SimPhoneAdbTest, TcpipListensOnTheOwnAddressAndUsbStopsIt)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    const auto tcpip = lab.Adb({"-s", phone->Serial(), "tcpip", "5555"});
    EXPECT_EQ(tcpip.exitCode, 0);
    EXPECT_EQ(tcpip.output, "restarting in TCP mode port: 5555\n");
    // With no port given, adb connect uses 5555, so the phone shows up under the serial
    // address:5555.
    const auto connect = lab.Adb({"connect", phone->address});
    EXPECT_NE(connect.output.find("connected to " + phone->address + ":5555"), std::string::npos) << connect.output;
    const std::string wifiSerial = phone->address + ":5555";
    ASSERT_TRUE(lab.WaitForState(wifiSerial, "device", kBound));
    // The original serial still answers while the TCP serial is connected.
    EXPECT_EQ(Shell(*phone, "true").exitCode, 0);

    const auto usb = lab.Adb({"-s", wifiSerial, "usb"});
    EXPECT_EQ(usb.output, "restarting in USB mode\n");
    EXPECT_TRUE(lab.WaitForState(wifiSerial, "offline", kBound));
    // After usb, nothing listens on port 5555 at the phone's address any more.
    EXPECT_FALSE(ConnectTcp(phone->address, 5555).Valid());
    // Only 1 s is allowed here: the original serial should never have left the device state.
    EXPECT_TRUE(lab.WaitForState(phone->Serial(), "device", 1s));
}

TEST_F(SimPhoneAdbTest, UnauthorisedPhoneAcceptsOnCommand)
{
    SimPhone *phone = lab.AddPhone({"--auth", "never"});
    ASSERT_NE(phone, nullptr);
    const auto connect = lab.Adb({"connect", phone->Serial()});
    // With authorisation set to never, adb connect reports that it failed to authenticate and the
    // phone is listed as unauthorized.
    EXPECT_NE(connect.output.find("failed to authenticate to " + phone->Serial()), std::string::npos) << connect.output;
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "unauthorized", kBound));
    const auto denied = Shell(*phone, "true");
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_NE(denied.output.find("device unauthorized"), std::string::npos);

    // The command plays the user's approval; after it, adb sees the device and shell works.
    ASSERT_TRUE(lab.Command(*phone, R"({"authorize":true})"));
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", kBound));
    EXPECT_EQ(Shell(*phone, "true").exitCode, 0);
}

TEST_F(SimPhoneAdbTest, PhoneAcceptsAfterTheUserTapsAllowLater)
{
    // The phone stays unauthorised long enough for an adb connect and a few adb devices
    // to see it so on a busy machine, where each may take a second or more.
    SimPhone *phone = lab.AddPhone({"--auth", "delay:4000"});
    ASSERT_NE(phone, nullptr);
    // The connect output is not checked, since it can differ depending on when authorisation
    // lands.
    lab.Adb({"connect", phone->Serial()});
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "unauthorized", kBound));
    EXPECT_TRUE(lab.WaitForState(phone->Serial(), "device", kBound));
}

TEST_F(SimPhoneAdbTest, DisconnectReconnectAndDroppedConnectionsRecover)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", kBound));
    const auto disconnect = lab.Adb({"disconnect", phone->Serial()});
    EXPECT_NE(disconnect.output.find("disconnected " + phone->Serial()), std::string::npos) << disconnect.output;
    EXPECT_EQ(lab.Adb({"devices"}).output.find(phone->Serial()), std::string::npos);
    const auto again = lab.Adb({"connect", phone->Serial()});
    EXPECT_NE(again.output.find("connected to " + phone->Serial()), std::string::npos) << again.output;
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", kBound));
    // Reconnecting offline devices succeeds with exit 0 even though the phone is already online.
    EXPECT_EQ(lab.Adb({"reconnect", "offline"}).exitCode, 0);

    // The phone drops every connection; adb comes back on its own, online a third time.
    ASSERT_TRUE(WaitForJsonLines(phone->log, IsEvent("adb-online"), 2, 0ms));
    ASSERT_TRUE(lab.Command(*phone, R"({"drop":true})"));
    ASSERT_TRUE(WaitForJsonLines(phone->log, IsEvent("adb-online"), 3, kBound));
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", kBound));
    // A normal shell answer after the drop shows the recovered connection works, not just that it
    // is listed.
    EXPECT_EQ(Shell(*phone, "getprop ro.product.locale").output, "en-US\n");
}

TEST_F(SimPhoneAdbTest, VanishedPhoneGoesOfflineAndComesBack)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", kBound));
    // Vanishing takes the phone offline, and shell then fails. Appearing brings it back to device
    // without a new adb connect.
    ASSERT_TRUE(lab.Command(*phone, R"({"vanish":true})"));
    EXPECT_TRUE(lab.WaitForState(phone->Serial(), "offline", kBound));
    EXPECT_NE(Shell(*phone, "true").exitCode, 0);
    ASSERT_TRUE(lab.Command(*phone, R"({"appear":true})"));
    EXPECT_TRUE(lab.WaitForState(phone->Serial(), "device", kBound));
}

} // namespace
