// Whole sessions against the scripted adb and the simulated device-side server:
// what each session reports, in which order, and what reaches the phone.
#include "tests/session/SessionExpectations.h"
#include "tests/session/SessionTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace pivrel {

class RemoteTestAccess {
public:
    static void SetSessionSeq(TRemote &remote, std::int32_t seq) { remote.FSessionSeq.store(seq); }
};

namespace {

using test::CountOf;
using test::ExpectOrderedEnd;
using test::HasMessage;
using test::kPortWalkBound;
using test::PhoneScript;
using test::SessionHarness;
using test::WaitUntil;
using test::WrongPixels;

TEST(RemoteLifecycle, MirrorsUntilTheStreamEnds)
{
    SessionHarness h;
    h.Script({});
    h.Open();
    EXPECT_TRUE(h.remote.AlreadyOpen());
    ASSERT_TRUE(h.WaitConnected());
    EXPECT_EQ(h.connectedName, "Pivrel Simulated Phone");
    EXPECT_EQ(h.connectedIp, "192.168.1.23");
    ASSERT_TRUE(h.WaitPainted(100, 200));
    EXPECT_TRUE(h.remote.UIAvaliable());
    // A frame 100 pixels wide, enlarged to 350: each converted row is padded, yet every painted row is straight.
    EXPECT_EQ(WrongPixels(h.panel->Canvas()->Bitmap(), QSize(100, 200)), 0);

    // The launch words over the reverse tunnel; the tunnel is removed once
    // both connections stand and again in the teardown.
    const auto launches = h.AdbCallsWith("app_process");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_NE(launches[0].find("shell CLASSPATH=/data/local/tmp/piv-rel.jar app_process / lab.pivrel.Server "
                               "1920 2000000 60 false 0 false true"),
              std::string::npos);
    EXPECT_EQ(h.AdbCallsWith("reverse localabstract:pivrel tcp:27183").size(), 1u);
    EXPECT_EQ(h.AdbCallsWith("push piv-rel /data/local/tmp/piv-rel.jar").size(), 1u);

    ASSERT_TRUE(h.ServerCommand({{"close", "video"}}));
    ASSERT_TRUE(h.WaitDisconnected());
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_None);
    ExpectOrderedEnd(h, true);
    EXPECT_FALSE(h.remote.AlreadyOpen());
    EXPECT_FALSE(h.remote.UIAvaliable());
    EXPECT_GE(h.AdbCallsWith("reverse --remove localabstract:pivrel").size(), 2u);
    EXPECT_EQ(h.panel->Canvas()->Bitmap().pixel(50, 100), qRgb(0, 0, 0));
}

TEST(RemoteLifecycle, ASlowRoutesCommandHoldsTheFirstPictureUntilOnConnected)
{
    SessionHarness h;
    PhoneScript script;
    // Frames stream in long before the routes command answers.
    script.routesSleep = 1.5;
    h.Script(script);
    h.Open();
    ASSERT_TRUE(h.WaitPainted(100, 200));
    ASSERT_FALSE(h.Events().empty());
    EXPECT_EQ(h.Events().front(), "connected");
    EXPECT_EQ(CountOf(h.Events(), "connected"), 1);
    EXPECT_EQ(h.connectedIp, "192.168.1.23");
}

TEST(RemoteLifecycle, CarriesControlMessagesClipboardAndSizeChanges)
{
    SessionHarness h;
    h.Script({});
    h.Open();
    ASSERT_TRUE(h.WaitConnected());
    ASSERT_TRUE(h.WaitPainted(100, 200));

    h.remote.SendKeyCode(AKEYCODE_HOME);
    EXPECT_TRUE(HasMessage(h, "0000000000030000000000000000"));
    EXPECT_TRUE(HasMessage(h, "0001000000030000000000000000"));
    h.remote.PasteText("xyz");
    EXPECT_TRUE(HasMessage(h, "08010000000378797a"));

    h.remote.Screenshot();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(100, 200));

    ASSERT_TRUE(h.ServerCommand({{"clipboard", "abc"}}));
    EXPECT_TRUE(WaitUntil([] { return QGuiApplication::clipboard()->text() == QStringLiteral("abc"); }));

    // A rotation swaps the frame's sides: the bitmap follows and the shell hears of it.
    const long screensBefore = CountOf(h.Events(), "screen");
    h.remote.RotateScreen();
    EXPECT_TRUE(HasMessage(h, "0a"));
    ASSERT_TRUE(h.WaitPainted(200, 100));
    EXPECT_EQ(CountOf(h.Events(), "screen"), screensBefore + 1);

    // Paused: commands queue nothing, the picture stays.
    h.remote.SetPauseRender(true);
    EXPECT_FALSE(h.remote.UIAvaliable());
    const std::size_t logged = h.ServerMessagesHex().size();
    h.remote.TurnOffScreen();
    h.remote.SetPauseRender(false);
    h.remote.PowerPress();
    EXPECT_TRUE(HasMessage(h, "0902"));
    EXPECT_TRUE(HasMessage(h, "00010000001a0000000000000000"));
    const auto all = h.ServerMessagesHex();
    EXPECT_EQ(std::count(all.begin() + static_cast<long>(logged), all.end(), "0900"), 0);
}

TEST(RemoteLifecycle, KeepTurnOffSwitchesTheDisplayOffFirst)
{
    SessionHarness h;
    h.Script({});
    h.Open(/*keepTurnOff=*/true);
    ASSERT_TRUE(h.WaitConnected());
    ASSERT_TRUE(WaitUntil([&] { return !h.ServerMessagesHex().empty(); }));
    EXPECT_EQ(h.ServerMessagesHex().front(), "0900");
}

TEST(RemoteLifecycle, StopWhileMirroringEndsWithNoneAndOpenWhileOpenIsIgnored)
{
    SessionHarness h;
    h.Script({});
    h.Open();
    const std::int32_t seq = h.remote.SessionSeq();
    h.Open();
    EXPECT_EQ(h.remote.SessionSeq(), seq);
    ASSERT_TRUE(h.WaitConnected());
    ASSERT_TRUE(h.WaitPainted(100, 200));

    h.remote.Stop();
    // The teardown has run when Stop returns; its notification follows through the queue.
    EXPECT_FALSE(h.remote.AlreadyOpen());
    EXPECT_TRUE(h.reasons.empty());
    ASSERT_TRUE(h.WaitDisconnected());
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_None);
    ExpectOrderedEnd(h, true);

    // A second Stop, or one without a session, returns at once and fires nothing.
    h.remote.Stop();
    WaitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(CountOf(h.Events(), "disconnected"), 1);
}

TEST(RemoteLifecycle, ServerProcessEndingWhileMirroringEndsWithNone)
{
    SessionHarness h;
    h.Script({});
    h.Open();
    ASSERT_TRUE(h.WaitConnected());
    ASSERT_TRUE(h.WaitPainted(100, 200));
    ASSERT_TRUE(h.ServerCommand({{"exit", 3}}));
    ASSERT_TRUE(h.WaitDisconnected());
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_None);
    ExpectOrderedEnd(h, true);
    EXPECT_FALSE(h.remote.AlreadyOpen());
}

TEST(RemoteLifecycle, StopDuringThePushEndsWithTerminateAndStillRemovesTheTunnel)
{
    SessionHarness h;
    PhoneScript script;
    script.pushSleep = 0.5;
    h.Script(script);
    h.Open();
    ASSERT_TRUE(h.adb.WaitForCall("push"));
    h.remote.Stop();
    ASSERT_TRUE(h.WaitDisconnected());
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_Terminate);
    ExpectOrderedEnd(h, false);
    EXPECT_EQ(h.AdbCallsWith("reverse --remove localabstract:pivrel").size(), 1u);
    EXPECT_TRUE(h.AdbCallsWith("app_process").empty());
}

// A wedged adb cannot hold the window in Stop: a set-up command gives way to
// Stop at once, and the teardown's removal ends at its limit and is reported.
TEST(RemoteLifecycle, AWedgedAdbHoldsStopOnlyUpToTheTeardownLimitAndIsReported)
{
    SessionHarness h;
    std::vector<std::string> failures;
    h.remote.OnCommandFailed = [&failures](const std::string &what) { failures.push_back(what); };
    PhoneScript script;
    script.pushSleep = 600;
    script.removeSleep = 600;
    h.Script(script);
    h.Open();
    ASSERT_TRUE(h.adb.WaitForCall("push"));
    const auto start = std::chrono::steady_clock::now();
    h.remote.Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, kAdbTeardownLimit) << "the removal was not waited for";
    // The limit, and the session's tasks ending within about a second each; room for a busy machine.
    EXPECT_LT(took, kAdbTeardownLimit + std::chrono::seconds(15));
    ASSERT_TRUE(h.WaitDisconnected());
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_Terminate);
    ASSERT_TRUE(WaitUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(failures, std::vector<std::string>{"adb did not answer within 3 s and was ended: "
                                                 "\"adb -s SIM123 reverse --remove localabstract:pivrel\""});
}

struct ReasonCase {
    const char *name;
    PhoneScript script;
    TDisconnectType reason;
    bool connected;
};

PhoneScript Fault(const char *fault)
{
    PhoneScript script;
    script.fault = fault;
    return script;
}

PhoneScript Forward(const char *fault, int forwardCode = 0)
{
    PhoneScript script = Fault(fault);
    script.reverseCode = 1;
    script.forwardCode = forwardCode;
    return script;
}

void PrintTo(const ReasonCase &c, std::ostream *os) { *os << c.name; }

class RemoteReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(RemoteReasonTest, EndsOnceWithItsReason)
{
    const ReasonCase &c = GetParam();
    SessionHarness h;
    h.Script(c.script);
    h.Open();
    // One case walks every tunnel port.
    ASSERT_TRUE(h.WaitDisconnected(1, kPortWalkBound));
    EXPECT_EQ(h.LastReason(), c.reason);
    ExpectOrderedEnd(h, c.connected);
    EXPECT_FALSE(h.remote.AlreadyOpen());
    if (c.script.reverseCode != 0) {
        // The fallback to the forward tunnel tells the server to listen.
        for (const std::string &launch : h.AdbCallsWith("app_process"))
            EXPECT_NE(launch.find("lab.pivrel.Server 1920 2000000 60 true 0 false true"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteReasonTest,
    ::testing::Values(ReasonCase{"ZeroLengthPacket", Fault("zero-length"), TDisconnectType::E_None, true},
                      ReasonCase{"CutPayload", Fault("cut-payload"), TDisconnectType::E_None, true},
                      ReasonCase{"GarbageAfterInfo", Fault("garbage-after-info"), TDisconnectType::E_None, true},
                      ReasonCase{"ShortDeviceInfo", Fault("short-info"), TDisconnectType::E_DeviceInfo, false},
                      // 65535 x 65535 would be a 17 GB picture: refused before anything is sized from it.
                      ReasonCase{"HugeDeviceInfo", Fault("huge-info"), TDisconnectType::E_DeviceInfo, false},
                      ReasonCase{"ServerEndsDuringAccepts", Fault("exit-at-once"), TDisconnectType::E_Terminate, false},
                      ReasonCase{"OnlyVideoConnects", Fault("video-only"), TDisconnectType::E_Accept, false},
                      ReasonCase{"NothingConnects", Fault("no-connect"), TDisconnectType::E_Accept, false},
                      ReasonCase{"ForwardNeverReady", Forward("close-before-ready"), TDisconnectType::E_Accept, false},
                      ReasonCase{"ForwardServerEnds", Forward("exit-at-once"), TDisconnectType::E_Accept, false},
                      ReasonCase{"ForwardFailsOnEveryPort", Forward("", 1), TDisconnectType::E_Port, false}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(RemoteLifecycle, SessionSeqSkipsTheLargestValue)
{
    SessionHarness h;
    h.Script(Fault("exit-at-once"));
    RemoteTestAccess::SetSessionSeq(h.remote, 2147483646);
    h.Open();
    EXPECT_EQ(h.remote.SessionSeq(), 0);
    ASSERT_TRUE(h.WaitDisconnected());
    h.Open();
    EXPECT_EQ(h.remote.SessionSeq(), 1);
    ASSERT_TRUE(h.WaitDisconnected(2));
}

TEST(RemoteLifecycle, DestroyedObjectIgnoresItsQueuedNotification)
{
    SessionHarness h;
    h.Script({});
    auto remote = std::make_unique<TRemote>();
    BindRemotePanel(*remote, h.form, *h.panel);
    bool connected = false;
    int disconnected = 0;
    remote->OnConnected = [&](const std::string &, const std::string &) { connected = true; };
    remote->OnDisconnected = [&](TDisconnectType) { ++disconnected; };
    ASSERT_TRUE(remote->Open("SIM123", false, 2, false));
    ASSERT_TRUE(WaitUntil([&] { return connected; }));

    // Stops the session; its notification, still queued, must find nothing to touch.
    remote.reset();
    WaitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(disconnected, 0);
}

TEST(RemoteLifecycle, OpenWithoutItsWidgetsChangesNothing)
{
    TRemote remote;
    EXPECT_FALSE(remote.Open("SIM123", false, 2, false));
    EXPECT_EQ(remote.SessionSeq(), 0);
    EXPECT_FALSE(remote.AlreadyOpen());
    remote.Stop();
}

} // namespace
} // namespace pivrel
