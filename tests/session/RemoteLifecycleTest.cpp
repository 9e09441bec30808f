// Whole sessions against the scripted adb and the simulated device-side server.
#include "platform/net/TcpConnection.h"
#include "platform/net/TcpListener.h"
#include "tests/session/SessionHarness.h"
#include "tests/session/SessionTestSupport.h"
#include "tools/simphone/SyntheticScreen.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <atomic>
#include <thread>
#include <vector>

namespace pivrel {

class TRemoteTestAccess {
public:
    static void SetSessionSeq(TRemote &remote, std::int32_t seq) { remote.FSessionSeq.store(seq); }
};

namespace {

using test::TPhoneScript;
using test::TSessionHarness;
using test::WaitUntil;

long CountOf(const std::vector<std::string> &events, const std::string &name)
{
    return std::count(events.begin(), events.end(), name);
}

// Exactly one OnDisconnected, and an OnConnected (when there was one) before it.
void ExpectOrderedEnd(const TSessionHarness &h, bool connected)
{
    const auto &events = h.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "disconnected");
    EXPECT_EQ(CountOf(events, "disconnected"), 1);
    EXPECT_EQ(CountOf(events, "connected"), connected ? 1 : 0);
    if (connected) {
        EXPECT_EQ(events.front(), "connected");
    }
}

// Pixels of the painted picture that differ from the simulated phone's screen,
// away from colour edges (compression blurs them) and from the moving bottom bar.
int WrongPixels(const QImage &image)
{
    const simphone::SyntheticScreen screen({image.width(), image.height()});
    const int bottomBar = std::max(2, image.height() / 12) & ~1;
    int wrong = 0;
    for (int y = 0; y < image.height() - bottomBar - 3; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const simphone::Rgb want = screen.colourAt(x, y, 0);
            bool nearEdge = false;
            for (int d = -3; d <= 3 && !nearEdge; ++d)
                nearEdge = !(screen.colourAt(std::clamp(x + d, 0, image.width() - 1), y, 0) == want) ||
                           !(screen.colourAt(x, std::clamp(y + d, 0, image.height() - 1), 0) == want);
            const QRgb got = image.pixel(x, y);
            if (!nearEdge && (std::abs(qRed(got) - want.r) > 24 || std::abs(qGreen(got) - want.g) > 24 ||
                              std::abs(qBlue(got) - want.b) > 24))
                ++wrong;
        }
    }
    return wrong;
}

bool HasMessage(const TSessionHarness &h, const std::string &hex)
{
    return WaitUntil([&] {
        const auto all = h.ServerMessagesHex();
        return std::find(all.begin(), all.end(), hex) != all.end();
    });
}

TEST(RemoteLifecycle, MirrorsUntilTheStreamEnds)
{
    TSessionHarness h;
    h.Script({});
    h.Open();
    EXPECT_TRUE(h.remote.AlreadyOpen());
    ASSERT_TRUE(h.WaitConnected());
    EXPECT_EQ(h.connectedName, "Pivrel Simulated Phone");
    EXPECT_EQ(h.connectedIp, "192.168.1.23");
    ASSERT_TRUE(h.WaitPainted(100, 200));
    EXPECT_TRUE(h.remote.UIAvaliable());
    // 100 pixels wide: each converted row is padded, yet every painted row is straight.
    EXPECT_EQ(WrongPixels(h.panel->Canvas()->Bitmap()), 0);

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

TEST(RemoteLifecycle, CarriesControlMessagesClipboardAndSizeChanges)
{
    TSessionHarness h;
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
    TSessionHarness h;
    h.Script({});
    h.Open(/*keepTurnOff=*/true);
    ASSERT_TRUE(h.WaitConnected());
    ASSERT_TRUE(WaitUntil([&] { return !h.ServerMessagesHex().empty(); }));
    EXPECT_EQ(h.ServerMessagesHex().front(), "0900");
}

TEST(RemoteLifecycle, StopWhileMirroringEndsWithNoneAndOpenWhileOpenIsIgnored)
{
    TSessionHarness h;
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

TEST(RemoteLifecycle, StopDuringThePushEndsWithTerminateAndStillRemovesTheTunnel)
{
    TSessionHarness h;
    TPhoneScript script;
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

struct ReasonCase {
    const char *name;
    TPhoneScript script;
    TDisconnectType reason;
    bool connected;
};

TPhoneScript Fault(const char *fault)
{
    TPhoneScript script;
    script.fault = fault;
    return script;
}

TPhoneScript Forward(const char *fault, int forwardCode = 0)
{
    TPhoneScript script = Fault(fault);
    script.reverseCode = 1;
    script.forwardCode = forwardCode;
    return script;
}

void PrintTo(const ReasonCase &c, std::ostream *os) { *os << c.name; }

class RemoteReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(RemoteReasonTest, EndsOnceWithItsReason)
{
    const ReasonCase &c = GetParam();
    TSessionHarness h;
    h.Script(c.script);
    h.Open();
    ASSERT_TRUE(h.WaitDisconnected());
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
                      ReasonCase{"ServerEndsDuringAccepts", Fault("exit-at-once"), TDisconnectType::E_Terminate,
                                 false},
                      ReasonCase{"OnlyVideoConnects", Fault("video-only"), TDisconnectType::E_Accept, false},
                      ReasonCase{"NothingConnects", Fault("no-connect"), TDisconnectType::E_Accept, false},
                      ReasonCase{"ForwardNeverReady", Forward("close-before-ready"), TDisconnectType::E_Accept,
                                 false},
                      ReasonCase{"ForwardServerEnds", Forward("exit-at-once"), TDisconnectType::E_Accept, false},
                      ReasonCase{"ForwardFailsOnEveryPort", Forward("", 1), TDisconnectType::E_Port, false}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(RemoteLifecycle, ForwardAttemptsArePacedWhenTheFarSideCloses)
{
    // A far side that takes every connection and closes it without the ready byte.
    TTcpListener farSide;
    ASSERT_TRUE(farSide.Listen(kFirstTunnelPort));
    std::atomic<bool> done{false};
    std::atomic<int> accepted{0};
    std::thread closer([&] {
        while (!done.load()) {
            if (std::shared_ptr<TTcpConnection> connection = farSide.Accept(50)) {
                ++accepted;
                connection->Close();
            }
        }
    });

    TSessionHarness h;
    TPhoneScript script;
    script.reverseCode = 1;
    script.startServer = false;
    script.serverSleep = 30;
    h.Script(script);
    const auto start = std::chrono::steady_clock::now();
    h.Open();
    ASSERT_TRUE(h.WaitDisconnected());
    const auto took = std::chrono::steady_clock::now() - start;
    done.store(true);
    closer.join();

    EXPECT_EQ(h.LastReason(), TDisconnectType::E_Accept);
    // At least the session's eleven attempts (another program on this machine may also knock).
    EXPECT_GE(accepted.load(), 11);
    // Each attempt is followed by half a second.
    EXPECT_GE(took, std::chrono::milliseconds(5400));
    EXPECT_EQ(h.AdbCallsWith("forward tcp:27183 localabstract:pivrel").size(), 1u);
    EXPECT_EQ(h.AdbCallsWith("forward --remove tcp:27183").size(), 1u);
}

// Stands in for adb's side of a forward tunnel: listens on the tunnel's port and
// joins every connection to the server's own port, byte for byte both ways.
class TForwardRelay {
public:
    TForwardRelay(std::uint16_t port, std::uint16_t serverPort) : serverPort_(serverPort)
    {
        listening_ = listener_.Listen(port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~TForwardRelay()
    {
        done_.store(true);
        acceptor_.join();
        for (const auto &connection : connections_)
            connection->Close();
        for (std::thread &pump : pumps_)
            pump.join();
    }
    bool Listening() const { return listening_; }

private:
    void AcceptLoop()
    {
        while (!done_.load()) {
            std::shared_ptr<TTcpConnection> client = listener_.Accept(50);
            if (!client)
                continue;
            std::shared_ptr<TTcpConnection> server = TTcpConnection::Create();
            // The server may still be starting: keep knocking, as long as the test runs.
            while (!done_.load() && !server->Connect(serverPort_)) {
                server = TTcpConnection::Create();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            connections_.push_back(client);
            connections_.push_back(server);
            pumps_.emplace_back([client, server] { Pump(*client, *server); });
            pumps_.emplace_back([client, server] { Pump(*server, *client); });
        }
    }
    static void Pump(TTcpConnection &from, TTcpConnection &to)
    {
        std::array<std::uint8_t, 65536> buffer{};
        for (;;) {
            const std::ptrdiff_t got = from.ReadSome(buffer);
            if (got <= 0 || !to.WriteAll(std::span(buffer.data(), static_cast<std::size_t>(got))))
                break;
        }
        from.Close();
        to.Close();
    }

    std::uint16_t serverPort_;
    TTcpListener listener_;
    bool listening_ = false;
    std::atomic<bool> done_{false};
    std::thread acceptor_;
    std::vector<std::shared_ptr<TTcpConnection>> connections_; // acceptor thread, then the destructor
    std::vector<std::thread> pumps_;                           // likewise
};

TEST(RemoteLifecycle, MirrorsOverTheForwardTunnel)
{
    constexpr std::uint16_t kServerPort = 27251;
    TForwardRelay relay(kFirstTunnelPort, kServerPort);
    ASSERT_TRUE(relay.Listening());
    TSessionHarness h;
    TPhoneScript script;
    script.reverseCode = 1;
    script.serverPort = kServerPort;
    h.Script(script);
    h.Open();
    ASSERT_TRUE(h.WaitConnected());
    ASSERT_TRUE(h.WaitPainted(100, 200));
    EXPECT_EQ(h.connectedName, "Pivrel Simulated Phone");
    EXPECT_EQ(WrongPixels(h.panel->Canvas()->Bitmap()), 0);
    h.remote.RotateScreen();
    EXPECT_TRUE(HasMessage(h, "0a"));
    // The forward rule goes once both connections stand, and again in the teardown.
    EXPECT_TRUE(WaitUntil([&] { return h.AdbCallsWith("forward --remove tcp:27183").size() == 1; }));
    h.remote.Stop();
    ASSERT_TRUE(h.WaitDisconnected());
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_None);
    ExpectOrderedEnd(h, true);
    EXPECT_EQ(h.AdbCallsWith("forward --remove tcp:27183").size(), 2u);
    EXPECT_EQ(h.AdbCallsWith("lab.pivrel.Server 1920 2000000 60 true 0 false true").size(), 1u);
}

TEST(RemoteLifecycle, ForwardFailingOnEveryPortWrapsToTheFirst)
{
    TSessionHarness h;
    h.Script(Forward("", 1));
    h.Open();
    ASSERT_TRUE(h.WaitDisconnected());
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_Port);
    EXPECT_EQ(h.AdbCallsWith(" forward tcp:").size(), 17u);
    EXPECT_EQ(h.AdbCallsWith("forward tcp:27199 localabstract:pivrel").size(), 1u);
    EXPECT_EQ(h.remote.TunnelPort(), kFirstTunnelPort);
}

TEST(RemoteLifecycle, ListenFailingOnEveryPortEndsWithPortAndTheNextSessionStartsAtTheFirst)
{
    std::vector<std::unique_ptr<TTcpListener>> taken;
    for (std::uint16_t port = kFirstTunnelPort; port <= kLastTunnelPort; ++port) {
        taken.push_back(std::make_unique<TTcpListener>());
        ASSERT_TRUE(taken.back()->Listen(port)) << port;
    }
    TSessionHarness h;
    h.Script({});
    h.Open();
    ASSERT_TRUE(h.WaitDisconnected());
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_Port);
    // One removal per failed listen, one in the teardown.
    EXPECT_EQ(h.AdbCallsWith("reverse --remove").size(), 18u);
    EXPECT_EQ(h.remote.TunnelPort(), kFirstTunnelPort);

    taken.clear();
    h.Open();
    ASSERT_TRUE(h.WaitConnected());
    EXPECT_EQ(h.AdbCallsWith("reverse localabstract:pivrel tcp:27183").size(), 2u);
}

TEST(RemoteLifecycle, TheNextSessionStartsOnThePortTheLastOneUsed)
{
    std::vector<std::unique_ptr<TTcpListener>> taken;
    for (std::uint16_t port : {kFirstTunnelPort, static_cast<std::uint16_t>(kFirstTunnelPort + 1)}) {
        taken.push_back(std::make_unique<TTcpListener>());
        ASSERT_TRUE(taken.back()->Listen(port));
    }
    TSessionHarness h;
    h.Script({});
    h.Open();
    ASSERT_TRUE(h.WaitConnected());
    EXPECT_EQ(h.remote.TunnelPort(), 27185);
    h.remote.Stop();
    ASSERT_TRUE(h.WaitDisconnected());
    taken.clear();

    h.Open();
    ASSERT_TRUE(h.WaitConnected(2));
    EXPECT_EQ(h.AdbCallsWith("reverse localabstract:pivrel tcp:27185").size(), 2u);
    EXPECT_EQ(h.AdbCallsWith("reverse localabstract:pivrel tcp:27183").size(), 1u);
}

TEST(RemoteLifecycle, SessionSeqSkipsTheLargestValue)
{
    TSessionHarness h;
    h.Script(Fault("exit-at-once"));
    TRemoteTestAccess::SetSessionSeq(h.remote, 2147483646);
    h.Open();
    EXPECT_EQ(h.remote.SessionSeq(), 0);
    ASSERT_TRUE(h.WaitDisconnected());
    h.Open();
    EXPECT_EQ(h.remote.SessionSeq(), 1);
    ASSERT_TRUE(h.WaitDisconnected(2));
}

TEST(RemoteLifecycle, DestroyedObjectIgnoresItsQueuedNotification)
{
    TSessionHarness h;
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
