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
using namespace std::chrono_literals;

namespace {

// Bound of every wait for the simulated server or phone: a process start, an
// encoder start and a few frames, which a busy machine may stretch to seconds.
constexpr std::chrono::seconds kBound{30};

const char kLaunch[] = "CLASSPATH=/data/local/tmp/piv-rel.jar app_process / lab.pivrel.Server 1920 2000000 60 ";

std::vector<std::string> words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

class SimPhoneAdbTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lab.start()) << "the adb server did not start"; }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << lab.logTails();
    }

    SimPhone *connectedPhone(const std::vector<std::string> &options = {})
    {
        SimPhone *phone = lab.addPhone(options);
        EXPECT_NE(phone, nullptr);
        if (!phone)
            return nullptr;
        const auto r = lab.adb({"connect", phone->serial()});
        EXPECT_NE(r.output.find("connected to " + phone->serial()), std::string::npos) << r.output;
        return phone;
    }

    CommandResult shell(const SimPhone &phone, const std::string &command)
    {
        return lab.adb({"-s", phone.serial(), "shell", command});
    }

    void push(const SimPhone &phone)
    {
        const std::string file = lab.dir().file("piv-rel");
        std::ofstream(file) << std::string(300000, 'j');
        const auto r = lab.adb({"-s", phone.serial(), "push", file, "/data/local/tmp/piv-rel.jar"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }

    // Pushes the jar, sets up the reverse tunnel to a port of ours, launches the server and
    // takes its two connections.
    void launchOverReverse(const SimPhone &phone, ChildProcess &launch, UniqueFd &video, UniqueFd &control)
    {
        push(phone);
        UniqueFd listener = listenTcp("127.0.0.1", 0);
        const std::string port = std::to_string(localPort(listener.get()));
        ASSERT_EQ(lab.adb({"-s", phone.serial(), "reverse", "localabstract:pivrel", "tcp:" + port}).exitCode, 0);
        ASSERT_TRUE(lab.startAdb(launch, {"-s", phone.serial(), "shell", std::string(kLaunch) + "false 0 false true"}));
        video = acceptWithin(listener.get(), kBound);
        ASSERT_TRUE(video.valid());
        control = acceptWithin(listener.get(), kBound);
        ASSERT_TRUE(control.valid());
    }

    // A connected phone running the server over the reverse tunnel; nullptr on failure.
    SimPhone *phoneRunningServer(ChildProcess &launch, UniqueFd &video, UniqueFd &control)
    {
        SimPhone *phone = connectedPhone();
        if (phone)
            launchOverReverse(*phone, launch, video, control);
        return phone && !HasFatalFailure() ? phone : nullptr;
    }

    AdbLab lab;
};

TEST_F(SimPhoneAdbTest, ListedAsDeviceWithProductModelAndDevice)
{
    SimPhone *phone = connectedPhone({"--model", "Sim Phone 7"});
    ASSERT_NE(phone, nullptr);
    const auto r = lab.adb({"devices", "-l"});
    std::string line;
    std::istringstream in(r.output);
    while (std::getline(in, line) && line.rfind(phone->serial(), 0) != 0) {
    }
    const auto w = words(line);
    ASSERT_GE(w.size(), 5u) << r.output;
    EXPECT_EQ(w[1], "device");
    EXPECT_EQ(w[2], "product:pivrel_sim");
    EXPECT_EQ(w[3], "model:Sim_Phone_7");
    EXPECT_EQ(w[4], "device:pivrelsim");
}

TEST_F(SimPhoneAdbTest, ShellCommandsCarryOutputAndExitCodes)
{
    SimPhone *phone = connectedPhone({"--manufacturer", "OPPO", "--locale", "de-DE"});
    ASSERT_NE(phone, nullptr);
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
        const auto r = shell(*phone, c.command);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.command;
        EXPECT_EQ(r.output, c.output) << c.command;
    }
    // The first wlan line's ninth word is the phone's own address.
    const auto routes = shell(*phone, "ip route");
    ASSERT_EQ(routes.exitCode, 0);
    const auto wlan = routes.output.find("wlan");
    ASSERT_NE(wlan, std::string::npos);
    const auto lineStart = routes.output.rfind('\n', wlan) + 1;
    const auto w = words(routes.output.substr(lineStart, routes.output.find('\n', wlan) - lineStart));
    ASSERT_GE(w.size(), 9u);
    EXPECT_EQ(w[8], phone->address);
}

TEST_F(SimPhoneAdbTest, PhoneWithoutWlanHasNoRoute)
{
    SimPhone *phone = connectedPhone({"--no-wlan"});
    ASSERT_NE(phone, nullptr);
    const auto r = shell(*phone, "ip route");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.find("wlan"), std::string::npos);
}

TEST_F(SimPhoneAdbTest, PushIsRecordedAndRefusedOutsideWritablePlaces)
{
    SimPhone *phone = connectedPhone();
    ASSERT_NE(phone, nullptr);
    push(*phone);
    const auto pushed = waitForJsonLine(phone->log, isEvent("push"), kBound);
    ASSERT_FALSE(pushed.is_null());
    EXPECT_EQ(pushed["path"], "/data/local/tmp/piv-rel.jar");
    EXPECT_EQ(pushed["bytes"], 300000);
    const auto refused = lab.adb({"-s", phone->serial(), "push", lab.dir().file("piv-rel"), "/system/piv-rel.jar"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("Permission denied"), std::string::npos) << refused.output;
}

TEST_F(SimPhoneAdbTest, LaunchBeforePushFailsWithExitCode)
{
    SimPhone *phone = connectedPhone();
    ASSERT_NE(phone, nullptr);
    const auto r = shell(*phone, std::string(kLaunch) + "false 0 false true");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("lab.pivrel.Server"), std::string::npos);
}

TEST_F(SimPhoneAdbTest, ReverseTunnelCarriesTheServerUntilTheAdbClientIsKilled)
{
    ChildProcess launch;
    UniqueFd video, control;
    SimPhone *phone = phoneRunningServer(launch, video, control);
    ASSERT_NE(phone, nullptr);
    TestDecoder decoder(video.get());
    DeviceInfo info;
    ASSERT_TRUE(decoder.readDeviceInfo(info, kBound));
    EXPECT_EQ(info.width, 880);
    EXPECT_EQ(info.height, 1920);
    ASSERT_TRUE(decoder.readUntil([](const DecodedFrame &f) { return f.width == 880; }, kBound));

    // Control both ways through the adb streams.
    const std::vector<uint8_t> home = {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(writeAll(control.get(), home.data(), home.size()));
    const auto key = waitForJsonLine(phone->log, isMessage("inject_keycode"), kBound);
    ASSERT_FALSE(key.is_null());
    EXPECT_EQ(key["keycode"], 3);
    ASSERT_TRUE(lab.command(*phone, R"({"clipboard":"from phone"})"));
    uint8_t message[15];
    ASSERT_TRUE(waitReadable(control.get(), kBound));
    ASSERT_TRUE(readExact(control.get(), message, sizeof message));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(message) + 5, 10), "from phone");

    // The launch lives as long as the shell stream: killing the adb client ends the server.
    launch.kill();
    EXPECT_FALSE(waitForJsonLine(phone->log, isEvent("end"), kBound).is_null());
    EXPECT_FALSE(decoder.readUntil([](const DecodedFrame &) { return false; }, kBound));

    EXPECT_EQ(lab.adb({"-s", phone->serial(), "reverse", "--remove", "localabstract:pivrel"}).exitCode, 0);
    const auto again = lab.adb({"-s", phone->serial(), "reverse", "--remove", "localabstract:pivrel"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("not found"), std::string::npos);
}

TEST_F(SimPhoneAdbTest, ServerEndingEndsTheShellWithItsExitCode)
{
    ChildProcess launch;
    UniqueFd video, control;
    SimPhone *phone = phoneRunningServer(launch, video, control);
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(lab.command(*phone, R"({"exit":3})"));
    EXPECT_EQ(launch.wait(kBound), std::optional<int>(3));
}

size_t entriesIn(const std::string &folder)
{
    std::error_code ec;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder, ec), {}));
}

TEST_F(SimPhoneAdbTest, RepeatedSessionsLeaveNoThreadOrDescriptorBehind)
{
    SimPhone *phone = connectedPhone();
    ASSERT_NE(phone, nullptr);
    push(*phone);
    const std::string proc = "/proc/" + std::to_string(phone->process.pid());
    ASSERT_EQ(shell(*phone, "true").exitCode, 0);
    const size_t threads = entriesIn(proc + "/task"), fds = entriesIn(proc + "/fd");

    for (int round = 0; round < 8; ++round) {
        ChildProcess launch;
        UniqueFd video, control;
        launchOverReverse(*phone, launch, video, control);
        ASSERT_FALSE(HasFatalFailure());
        TestDecoder decoder(video.get());
        DeviceInfo info;
        ASSERT_TRUE(decoder.readDeviceInfo(info, kBound));
        launch.kill();
        ASSERT_TRUE(waitForJsonLines(phone->log, isEvent("end"), static_cast<size_t>(round + 1), kBound));
    }
    // Ended streams are joined when the next one opens.
    ASSERT_EQ(shell(*phone, "true").exitCode, 0);
    const auto until = std::chrono::steady_clock::now() + kBound;
    while ((entriesIn(proc + "/task") > threads || entriesIn(proc + "/fd") > fds) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_LE(entriesIn(proc + "/task"), threads);
    EXPECT_LE(entriesIn(proc + "/fd"), fds);
}

TEST_F(SimPhoneAdbTest, ForwardTunnelReachesTheServerAfterItListens)
{
    SimPhone *phone = connectedPhone();
    ASSERT_NE(phone, nullptr);
    push(*phone);
    const uint16_t port = freeLoopbackPort();
    const auto forward =
        lab.adb({"-s", phone->serial(), "forward", "tcp:" + std::to_string(port), "localabstract:pivrel"});
    ASSERT_EQ(forward.exitCode, 0) << forward.output;

    // Before the server listens, adb takes the connection and closes it.
    UniqueFd early = connectTcp("127.0.0.1", port);
    ASSERT_TRUE(early.valid());
    uint8_t byte;
    ASSERT_TRUE(waitReadable(early.get(), kBound));
    EXPECT_EQ(readSome(early.get(), &byte, 1), 0);

    ChildProcess launch;
    ASSERT_TRUE(lab.startAdb(launch, {"-s", phone->serial(), "shell", std::string(kLaunch) + "true 0 false true"}));
    UniqueFd video;
    for (int attempt = 0; attempt < 50 && !video.valid(); ++attempt) {
        UniqueFd fd = connectTcp("127.0.0.1", port);
        if (fd.valid() && waitReadable(fd.get(), kBound) && readSome(fd.get(), &byte, 1) == 1)
            video = std::move(fd);
        else
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(video.valid());
    UniqueFd control = connectTcp("127.0.0.1", port);
    ASSERT_TRUE(control.valid());
    EXPECT_EQ(lab.adb({"-s", phone->serial(), "forward", "--remove", "tcp:" + std::to_string(port)}).exitCode, 0);
    // Open connections outlive the removed rule.
    TestDecoder decoder(video.get());
    DeviceInfo info;
    ASSERT_TRUE(decoder.readDeviceInfo(info, kBound));
    ASSERT_TRUE(decoder.readUntil([](const DecodedFrame &f) { return f.height == 1920; }, kBound));
    launch.kill();
}

TEST_F(SimPhoneAdbTest, TcpipListensOnTheOwnAddressAndUsbStopsIt)
{
    SimPhone *phone = connectedPhone();
    ASSERT_NE(phone, nullptr);
    const auto tcpip = lab.adb({"-s", phone->serial(), "tcpip", "5555"});
    EXPECT_EQ(tcpip.exitCode, 0);
    EXPECT_EQ(tcpip.output, "restarting in TCP mode port: 5555\n");
    const auto connect = lab.adb({"connect", phone->address});
    EXPECT_NE(connect.output.find("connected to " + phone->address + ":5555"), std::string::npos) << connect.output;
    const std::string wifiSerial = phone->address + ":5555";
    ASSERT_TRUE(lab.waitForState(wifiSerial, "device", kBound));
    EXPECT_EQ(shell(*phone, "true").exitCode, 0);

    const auto usb = lab.adb({"-s", wifiSerial, "usb"});
    EXPECT_EQ(usb.output, "restarting in USB mode\n");
    EXPECT_TRUE(lab.waitForState(wifiSerial, "offline", kBound));
    EXPECT_FALSE(connectTcp(phone->address, 5555).valid());
    EXPECT_TRUE(lab.waitForState(phone->serial(), "device", 1s));
}

TEST_F(SimPhoneAdbTest, UnauthorisedPhoneAcceptsOnCommand)
{
    SimPhone *phone = lab.addPhone({"--auth", "never"});
    ASSERT_NE(phone, nullptr);
    const auto connect = lab.adb({"connect", phone->serial()});
    EXPECT_NE(connect.output.find("failed to authenticate to " + phone->serial()), std::string::npos) << connect.output;
    ASSERT_TRUE(lab.waitForState(phone->serial(), "unauthorized", kBound));
    const auto denied = shell(*phone, "true");
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_NE(denied.output.find("device unauthorized"), std::string::npos);

    ASSERT_TRUE(lab.command(*phone, R"({"authorize":true})"));
    ASSERT_TRUE(lab.waitForState(phone->serial(), "device", kBound));
    EXPECT_EQ(shell(*phone, "true").exitCode, 0);
}

TEST_F(SimPhoneAdbTest, PhoneAcceptsAfterTheUserTapsAllowLater)
{
    // The phone stays unauthorised long enough for an adb connect and a few adb devices
    // to see it so on a busy machine, where each may take a second or more.
    SimPhone *phone = lab.addPhone({"--auth", "delay:4000"});
    ASSERT_NE(phone, nullptr);
    lab.adb({"connect", phone->serial()});
    ASSERT_TRUE(lab.waitForState(phone->serial(), "unauthorized", kBound));
    EXPECT_TRUE(lab.waitForState(phone->serial(), "device", kBound));
}

TEST_F(SimPhoneAdbTest, DisconnectReconnectAndDroppedConnectionsRecover)
{
    SimPhone *phone = connectedPhone();
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(lab.waitForState(phone->serial(), "device", kBound));
    const auto disconnect = lab.adb({"disconnect", phone->serial()});
    EXPECT_NE(disconnect.output.find("disconnected " + phone->serial()), std::string::npos) << disconnect.output;
    EXPECT_EQ(lab.adb({"devices"}).output.find(phone->serial()), std::string::npos);
    const auto again = lab.adb({"connect", phone->serial()});
    EXPECT_NE(again.output.find("connected to " + phone->serial()), std::string::npos) << again.output;
    ASSERT_TRUE(lab.waitForState(phone->serial(), "device", kBound));
    EXPECT_EQ(lab.adb({"reconnect", "offline"}).exitCode, 0);

    // The phone drops every connection; adb comes back on its own, online a third time.
    ASSERT_TRUE(waitForJsonLines(phone->log, isEvent("adb-online"), 2, 0ms));
    ASSERT_TRUE(lab.command(*phone, R"({"drop":true})"));
    ASSERT_TRUE(waitForJsonLines(phone->log, isEvent("adb-online"), 3, kBound));
    ASSERT_TRUE(lab.waitForState(phone->serial(), "device", kBound));
    EXPECT_EQ(shell(*phone, "getprop ro.product.locale").output, "en-US\n");
}

TEST_F(SimPhoneAdbTest, VanishedPhoneGoesOfflineAndComesBack)
{
    SimPhone *phone = connectedPhone();
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(lab.waitForState(phone->serial(), "device", kBound));
    ASSERT_TRUE(lab.command(*phone, R"({"vanish":true})"));
    EXPECT_TRUE(lab.waitForState(phone->serial(), "offline", kBound));
    EXPECT_NE(shell(*phone, "true").exitCode, 0);
    ASSERT_TRUE(lab.command(*phone, R"({"appear":true})"));
    EXPECT_TRUE(lab.waitForState(phone->serial(), "device", kBound));
}

} // namespace
