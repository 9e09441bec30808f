// The real session object mirroring the simulated phone through the real adb: the picture in
// the painted bitmap, a click, a rotation, clipboard both ways, Stop, the phone vanishing, the
// forward tunnel when reverse is refused, and a phone that is authorised only later.

#include "bridge/Devices.h"
#include "bridge/ProcessRoutines.h"
#include "platform/threading/WorkerPool.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/session/WiredRemote.h"
#include "tests/tools/support/AdbLab.h"
#include "tests/tools/support/JsonLog.h"
#include "tools/simphone/SyntheticScreen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>

using namespace pivrel;
using namespace pivrel::testing;
using namespace std::chrono_literals;

namespace {

using test::WaitUntil;

bool Near(QRgb got, simphone::Rgb want, int tolerance = 24)
{
    return std::abs(qRed(got) - want.r) <= tolerance && std::abs(qGreen(got) - want.g) <= tolerance &&
           std::abs(qBlue(got) - want.b) <= tolerance;
}

class EndToEndMirrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lab.Start());
        // The session's own adb commands go to this test's adb server.
        for (const auto &[key, value] : lab.Environment())
            ::setenv(key.c_str(), value.c_str(), 1);
        programFolder = lab.Dir().File("program") + "/";
        std::filesystem::create_directories(programFolder);
        std::ofstream(programFolder + "piv-rel") << std::string(200000, 'p');
        SetAppPath(programFolder);
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << lab.LogTails();
    }

    SimPhone *ConnectedPhone(const std::vector<std::string> &options = {})
    {
        SimPhone *phone = lab.AddPhone(options);
        if (phone)
            lab.Adb({"connect", phone->Serial()});
        return phone;
    }

    // The four panels of the synthetic picture, as the phone draws them, in the painted bitmap.
    bool ShowsPanels(int width, int height, int rotation)
    {
        // Drawn upright first, then turned as the phone was.
        simphone::SyntheticScreen expected(rotation % 2 ? simphone::FrameSize{height, width}
                                                        : simphone::FrameSize{width, height});
        expected.SetRotation(rotation);
        return WaitUntil([&] {
            if (remote.DeviceWidth() != width || remote.DeviceHeight() != height)
                return false;
            for (const auto &[fx, fy] : {std::pair{0.25, 0.3}, {0.75, 0.3}, {0.25, 0.7}, {0.75, 0.7}}) {
                const int x = static_cast<int>(fx * width), y = static_cast<int>(fy * height);
                if (!Near(wired.ShownPixel(x, y), expected.ColourAt(x, y, 0)))
                    return false;
            }
            return true;
        });
    }

    size_t Count(const std::string &name) const { return std::count(wired.events.begin(), wired.events.end(), name); }

    AdbLab lab; // outlives the session, whose teardown still runs adb
    std::string programFolder;
    test::WiredRemote wired;
    TRemote &remote = wired.remote;
};

TEST_F(EndToEndMirrorTest, MirrorsAndOperatesThePhoneOverTheNetworkPath)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", 5s));
    wired.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wired.form));
    ASSERT_TRUE(remote.Open(phone->Serial(), false, 2, true));

    ASSERT_TRUE(wired.WaitConnected());
    EXPECT_EQ(wired.connectedName, "Pivrel Simulated Phone");
    EXPECT_EQ(wired.connectedIp, phone->address);
    ASSERT_TRUE(wired.WaitPainted(880, 1920));
    EXPECT_TRUE(ShowsPanels(880, 1920, 0));
    const auto launch = WaitForJsonLine(phone->log, IsEvent("start"), 5s);
    ASSERT_FALSE(launch.is_null());
    EXPECT_EQ(launch["tunnel"], "reverse");
    EXPECT_EQ(launch["launch"], nlohmann::json({"1920", "2000000", "60", "false", "0", "false", "true"}));

    // A click in the middle of the picture lands in the middle of the phone's screen.
    RemoteCanvasWidget *canvas = wired.panel->Canvas();
    const QPoint middle(canvas->width() / 2, canvas->height() / 2);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, middle);
    const auto touch = WaitForJsonLine(phone->log, IsMessage("inject_touch"), 5s);
    ASSERT_FALSE(touch.is_null());
    EXPECT_NEAR(touch["x"].get<int>(), 440, 4);
    EXPECT_NEAR(touch["y"].get<int>(), 960, 4);
    EXPECT_EQ(touch["width"], 880);
    EXPECT_EQ(touch["height"], 1920);
    // The phone drew its mark there, and the mark came back in the picture.
    EXPECT_TRUE(WaitUntil([&] { return Near(wired.ShownPixel(440, 960), {0, 0, 0}); }));

    // Rotation: the frame size swaps and the shell hears of it.
    const size_t screensBefore = Count("screen");
    remote.RotateScreen();
    ASSERT_TRUE(wired.WaitPainted(1920, 880));
    EXPECT_TRUE(ShowsPanels(1920, 880, 1));
    EXPECT_GT(Count("screen"), screensBefore);

    // Clipboard, phone to computer and computer to phone.
    ASSERT_TRUE(lab.Command(*phone, R"({"clipboard":"copied on the phone"})"));
    EXPECT_TRUE(
        WaitUntil([] { return QGuiApplication::clipboard()->text() == QStringLiteral("copied on the phone"); }));
    remote.PasteText("typed on the computer");
    const auto paste = WaitForJsonLine(phone->log, IsMessage("set_clipboard"), 5s);
    ASSERT_FALSE(paste.is_null());
    EXPECT_EQ(paste["text"], "typed on the computer");
    EXPECT_EQ(paste["paste"], true);

    remote.Stop();
    ASSERT_TRUE(wired.WaitDisconnected());
    EXPECT_EQ(wired.LastReason(), TDisconnectType::E_None);
    EXPECT_EQ(wired.Events().front(), "connected");
    EXPECT_EQ(wired.Events().back(), "disconnected");
    // The server's shell stream ended with the session, and the tunnel is gone.
    EXPECT_FALSE(WaitForJsonLine(phone->log, IsEvent("end"), 10s).is_null());
    EXPECT_FALSE(WaitForJsonLine(phone->log, IsEvent("reverse-removed"), 10s).is_null());
}

// The switch to network debugging as the client makes it: tcpip 5555, connect the address the
// session reported, then mirror over that serial.
TEST_F(EndToEndMirrorTest, SwitchesToTheNetworkPathAndMirrorsThere)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", 5s));
    ASSERT_TRUE(remote.Open(phone->Serial(), false, 2, false));
    ASSERT_TRUE(wired.WaitConnected());
    ASSERT_EQ(wired.connectedIp, phone->address);
    EXPECT_EQ(lab.Adb({"-s", phone->Serial(), "tcpip", "5555"}).exitCode, 0);
    const auto connect = lab.Adb({"connect", wired.connectedIp});
    ASSERT_NE(connect.output.find("connected to " + phone->address + ":5555"), std::string::npos) << connect.output;
    const std::string wifiSerial = phone->address + ":5555";
    ASSERT_TRUE(lab.WaitForState(wifiSerial, "device", 5s));

    remote.Stop();
    ASSERT_TRUE(wired.WaitDisconnected());
    ASSERT_TRUE(remote.Open(wifiSerial, false, 2, true));
    ASSERT_TRUE(wired.WaitConnected(2));
    ASSERT_TRUE(wired.WaitPainted(880, 1920));
    EXPECT_TRUE(remote.IsWiFiDevice());
    // The second server ran over the connection that came in on port 5555.
    const auto launch = WaitForJsonLine(
        phone->log,
        [](const nlohmann::json &j) {
            return j.value("event", "") == "adb-open" && j.value("port", 0) == 5555 &&
                   j.value("service", "").find("app_process") != std::string::npos;
        },
        5s);
    EXPECT_FALSE(launch.is_null());
}

TEST_F(EndToEndMirrorTest, PhoneVanishingMidStreamEndsTheSession)
{
    SimPhone *phone = ConnectedPhone();
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", 5s));
    ASSERT_TRUE(remote.Open(phone->Serial(), false, 2, true));
    ASSERT_TRUE(wired.WaitPainted(880, 1920));
    ASSERT_TRUE(lab.Command(*phone, R"({"vanish":true})"));
    ASSERT_TRUE(wired.WaitDisconnected());
    EXPECT_EQ(wired.LastReason(), TDisconnectType::E_None);
    EXPECT_FALSE(remote.AlreadyOpen());
}

TEST_F(EndToEndMirrorTest, ForwardTunnelWhenThePhoneRefusesReverse)
{
    SimPhone *phone = ConnectedPhone({"--no-reverse"});
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "device", 5s));
    ASSERT_TRUE(remote.Open(phone->Serial(), false, 4, true));
    ASSERT_TRUE(wired.WaitConnected());
    ASSERT_TRUE(wired.WaitPainted(880, 1920));
    EXPECT_TRUE(ShowsPanels(880, 1920, 0));
    const auto launch = WaitForJsonLine(phone->log, IsEvent("start"), 5s);
    EXPECT_EQ(launch["tunnel"], "forward");
    EXPECT_EQ(launch["launch"][1], "4000000");
    // Screen off reaches the phone, whose picture goes black.
    remote.TurnOffScreen();
    const auto off = WaitForJsonLine(phone->log, IsMessage("set_screen_power_mode"), 5s);
    ASSERT_FALSE(off.is_null());
    EXPECT_EQ(off["mode"], 0);
    EXPECT_TRUE(WaitUntil([&] { return Near(wired.ShownPixel(220, 576), {0, 0, 0}); }));
    remote.Stop();
    ASSERT_TRUE(wired.WaitDisconnected());
    EXPECT_EQ(wired.LastReason(), TDisconnectType::E_None);
}

TEST_F(EndToEndMirrorTest, UnauthorisedPhoneIsMirroredOnceTheUserAllows)
{
    // The user allows only once the client has reported the phone as unauthorised: a
    // phone that allows by itself after a while may do so before a busy machine looks.
    SimPhone *phone = lab.AddPhone({"--auth", "never"});
    ASSERT_NE(phone, nullptr);
    lab.Adb({"connect", phone->Serial()});
    ASSERT_TRUE(lab.WaitForState(phone->Serial(), "unauthorized", 5s));

    WorkerPool workers(4);
    std::atomic<int> authReports{0};
    std::mutex found;
    std::string serial; // guarded by found
    {
        TDevices devices(workers, 100ms);
        devices.SetOnAuthDevice([&] { ++authReports; });
        devices.SetOnConnectDevice([&](const std::string &s, const std::string &) {
            std::lock_guard lock(found);
            serial = s;
        });
        devices.Detect();
        ASSERT_TRUE(WaitUntil([&] { return authReports.load() > 0; }));
        ASSERT_TRUE(lab.Command(*phone, R"({"authorize":true})"));
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard lock(found);
            return !serial.empty();
        }));
    }
    std::string chosen;
    {
        std::lock_guard lock(found);
        chosen = serial;
    }
    EXPECT_EQ(chosen, phone->Serial());
    ASSERT_TRUE(remote.Open(chosen, false, 2, true));
    ASSERT_TRUE(wired.WaitPainted(880, 1920));
    EXPECT_TRUE(ShowsPanels(880, 1920, 0));
}

} // namespace
