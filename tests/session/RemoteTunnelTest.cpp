// The tunnel: the port walk and its carry-over, and the forward direction.
#include "platform/net/TcpConnection.h"
#include "platform/net/TcpListener.h"
#include "tests/session/SessionExpectations.h"
#include "tests/session/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace pivrel {
namespace {

using test::CountOf;
using test::ExpectOrderedEnd;
using test::HasMessage;
using test::kPortWalkBound;
using test::PhoneScript;
using test::SessionHarness;
using test::WaitUntil;
using test::WrongPixels;

// Listens on a tunnel port, waiting (bounded) while a process that used it last
// (an adb server's forward rule, a server being killed) still holds it.
bool ListenWhenFree(TcpListener &listener, std::uint16_t port)
{
    return WaitUntil([&] { return listener.Listen(port); }, std::chrono::seconds(10));
}

PhoneScript Forward(int forwardCode)
{
    PhoneScript script;
    script.reverseCode = 1;
    script.forwardCode = forwardCode;
    return script;
}

TEST(RemoteTunnel, ForwardAttemptsArePacedWhenTheFarSideCloses)
{
    // A far side that takes every connection and closes it without the ready byte.
    TcpListener farSide;
    ASSERT_TRUE(ListenWhenFree(farSide, kFirstTunnelPort));
    std::atomic<bool> done{false};
    std::atomic<int> accepted{0};
    std::thread closer([&] {
        while (!done.load()) {
            if (std::shared_ptr<TcpConnection> connection = farSide.Accept(50)) {
                ++accepted;
                connection->Close();
            }
        }
    });

    SessionHarness h;
    PhoneScript script;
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
class ForwardRelay {
public:
    ForwardRelay(std::uint16_t port, std::uint16_t serverPort) : serverPort_(serverPort)
    {
        listening_ = ListenWhenFree(listener_, port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~ForwardRelay()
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
            std::shared_ptr<TcpConnection> client = listener_.Accept(50);
            if (!client)
                continue;
            std::shared_ptr<TcpConnection> server = TcpConnection::Create();
            // The server may still be starting: keep knocking, as long as the test runs.
            while (!done_.load() && !server->Connect(serverPort_)) {
                server = TcpConnection::Create();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            connections_.push_back(client);
            connections_.push_back(server);
            pumps_.emplace_back([client, server] { Pump(*client, *server); });
            pumps_.emplace_back([client, server] { Pump(*server, *client); });
        }
    }
    static void Pump(TcpConnection &from, TcpConnection &to)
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
    TcpListener listener_;
    bool listening_ = false;
    std::atomic<bool> done_{false};
    std::thread acceptor_;
    std::vector<std::shared_ptr<TcpConnection>> connections_; // acceptor thread, then the destructor
    std::vector<std::thread> pumps_;                          // likewise
};

TEST(RemoteTunnel, MirrorsOverTheForwardTunnel)
{
    constexpr std::uint16_t kServerPort = 27251;
    ForwardRelay relay(kFirstTunnelPort, kServerPort);
    ASSERT_TRUE(relay.Listening());
    SessionHarness h;
    PhoneScript script;
    script.reverseCode = 1;
    script.serverPort = kServerPort;
    h.Script(script);
    h.Open();
    ASSERT_TRUE(h.WaitConnected());
    ASSERT_TRUE(h.WaitPainted(100, 200));
    EXPECT_EQ(h.connectedName, "Pivrel Simulated Phone");
    EXPECT_EQ(WrongPixels(h.panel->Canvas()->Bitmap(), QSize(100, 200)), 0);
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

TEST(RemoteTunnel, ForwardFailingOnEveryPortWrapsToTheFirst)
{
    SessionHarness h;
    h.Script(Forward(1));
    h.Open();
    ASSERT_TRUE(h.WaitDisconnected(1, kPortWalkBound));
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_Port);
    EXPECT_EQ(h.AdbCallsWith(" forward tcp:").size(), 17u);
    EXPECT_EQ(h.AdbCallsWith("forward tcp:27199 localabstract:pivrel").size(), 1u);
    EXPECT_EQ(h.remote.TunnelPort(), kFirstTunnelPort);
}

TEST(RemoteTunnel, ListenFailingOnEveryPortEndsWithPortAndTheNextSessionStartsAtTheFirst)
{
    std::vector<std::unique_ptr<TcpListener>> taken;
    for (std::uint16_t port = kFirstTunnelPort; port <= kLastTunnelPort; ++port) {
        taken.push_back(std::make_unique<TcpListener>());
        ASSERT_TRUE(ListenWhenFree(*taken.back(), port)) << port;
    }
    SessionHarness h;
    h.Script({});
    h.Open();
    ASSERT_TRUE(h.WaitDisconnected(1, kPortWalkBound));
    EXPECT_EQ(h.LastReason(), TDisconnectType::E_Port);
    // One removal per failed listen, one in the teardown.
    EXPECT_EQ(h.AdbCallsWith("reverse --remove").size(), 18u);
    EXPECT_EQ(h.remote.TunnelPort(), kFirstTunnelPort);

    taken.clear();
    h.Open();
    ASSERT_TRUE(h.WaitConnected());
    EXPECT_EQ(h.AdbCallsWith("reverse localabstract:pivrel tcp:27183").size(), 2u);
}

TEST(RemoteTunnel, TheNextSessionStartsOnThePortTheLastOneUsed)
{
    std::vector<std::unique_ptr<TcpListener>> taken;
    for (std::uint16_t port : {kFirstTunnelPort, static_cast<std::uint16_t>(kFirstTunnelPort + 1)}) {
        taken.push_back(std::make_unique<TcpListener>());
        ASSERT_TRUE(ListenWhenFree(*taken.back(), port));
    }
    SessionHarness h;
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

} // namespace
} // namespace pivrel
