/*
 * Exercises TcpListener together with TcpConnection and the PeerOwner it consults for each
 * incoming connection. The first tests cover Accept timeouts, refusing a busy port, listening
 * again right after a session, and connecting to a closed port. The rest check that Accept closes
 * connections whose peer belongs to another user and keeps waiting for one of the caller's own.
 * StubPeerOwner decides this by the peer's port; SystemPeerOwner is tested with real second users,
 * made by forking and switching uid as root. Root-only tests skip otherwise, and forked children
 * report their outcome through exit codes.
 */
#include "platform/net/TcpListener.h"
#include "TcpTestSupport.h"
#include "platform/net/LoopbackAddress.h"
#include "platform/net/PeerOwner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pivrel;
using namespace std::chrono_literals;

namespace {

TEST(TcpListener, AcceptWaitsAtMostItsTimeOut)
{
    TcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    // A timeout of 0 checks once without waiting. Both timeouts must yield null, no sooner than
    // the timeout and less than a second after it.
    for (int timeoutMs : {0, 100}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(listener.Accept(timeoutMs), nullptr);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(timeoutMs));
        EXPECT_LT(took, std::chrono::milliseconds(timeoutMs) + 1s);
    }
}

TEST(TcpListener, AcceptReturnsAWaitingConnection)
{
    test::TcpPair pair;
    pair.Open();
    const std::uint8_t hello[] = {1, 2, 3};
    ASSERT_TRUE(pair.client->WriteAll(hello));
    std::uint8_t got[3] = {};
    EXPECT_EQ(pair.server->ReadExact(got), ReadStatus::Ok);
    EXPECT_EQ(got[2], 3);
}

TEST(TcpListener, NotListeningMeansNoAcceptAndNoPort)
{
    TcpListener listener;
    EXPECT_FALSE(listener.IsListening());
    EXPECT_EQ(listener.Accept(10), nullptr);
    EXPECT_EQ(listener.LocalPort(), 0);
}

TEST(TcpListener, APortInUseIsRefusedAndFreedByClose)
{
    TcpListener first;
    ASSERT_TRUE(first.Listen(0));
    const std::uint16_t port = first.LocalPort();
    TcpListener second;
    // A failed Listen must leave the second listener not listening; closing the first listener
    // frees the port for it.
    EXPECT_FALSE(second.Listen(port));
    EXPECT_FALSE(second.IsListening());
    first.Close();
    EXPECT_TRUE(second.Listen(port));
}

TEST(TcpListener, PortCanBeListenedOnAgainRightAfterASessionOnIt)
{
    TcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    const std::uint16_t port = listener.LocalPort();
    auto client = TcpConnection::Create();
    ASSERT_TRUE(client->Connect(port));
    auto server = listener.Accept(5000);
    ASSERT_TRUE(server);
    // Our side closes first, so its end of the connection lingers in TIME_WAIT on the port.
    server->Close();
    std::uint8_t byte;
    // A return of 0 is end of stream, so the client has seen the server's close before closing
    // itself. Listen on the same port must still succeed although the server side lingers.
    EXPECT_EQ(client->ReadSome(std::span<std::uint8_t>(&byte, 1)), 0);
    client->Close();
    server.reset();
    client.reset();
    listener.Close();
    EXPECT_TRUE(listener.Listen(port));
}

TEST(TcpListener, ConnectToAPortNobodyListensOnFails)
{
    TcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    const std::uint16_t port = listener.LocalPort();
    // Once the listener is closed nothing listens on the port, so Connect must fail.
    listener.Close();
    auto client = TcpConnection::Create();
    EXPECT_FALSE(client->Connect(port));
}

// Says "another user" for connections from the ports in `strangers`, else "this user".
class StubPeerOwner : public PeerOwner {
public:
    std::optional<uid_t> OwnerOf(int fd) const override
    {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // A socket with no peer, such as a listener, gives nullopt without counting a lookup.
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            return std::nullopt;
        ++lookups;
        // Each call with a peer adds one to lookups. geteuid() + 1 is any uid other than the
        // process's own.
        return strangers.count(ntohs(peer.sin_port)) ? ::geteuid() + 1 : ::geteuid();
    }
    std::set<std::uint16_t> strangers;
    mutable int lookups = 0;
};

// Returns the socket's local port, or 0 when getsockname fails. For a client socket, this is the
// port the accepting side sees as its peer's port.
std::uint16_t LocalPortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    return ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 ? ntohs(address.sin_port) : 0;
}

// A raw client socket connected to 127.0.0.1:port.
int ConnectRaw(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(port);
    // When socket() fails, fd is -1 and is returned as is.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(TcpListener, AnotherUsersConnectionIsClosedAndTheWaitGoesOnForThisUsers)
{
    const auto owners = std::make_shared<StubPeerOwner>();
    TcpListener listener(owners);
    ASSERT_TRUE(listener.Listen(0));
    // The stranger wins the race: it connects first, twice.
    const int stranger = ConnectRaw(listener.LocalPort());
    const int again = ConnectRaw(listener.LocalPort());
    ASSERT_GE(stranger, 0);
    ASSERT_GE(again, 0);
    // StubPeerOwner sees the strangers' local ports as peer ports on the server side, so listing
    // them makes both count as another user.
    owners->strangers = {LocalPortOf(stranger), LocalPortOf(again)};
    const char evil[] = "EVIL PHONE";
    // The stranger sends data, so a wrongly accepted stranger would show up as "EV" instead of
    // "ok" below.
    ASSERT_EQ(::send(stranger, evil, sizeof evil, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof evil));

    // The phone connects after them.
    std::thread phone([port = listener.LocalPort()] {
        auto client = TcpConnection::Create();
        if (client->Connect(port)) {
            const std::uint8_t hello[] = {'o', 'k'};
            client->WriteAll(hello);
            std::uint8_t byte;
            // Keeps the phone's thread alive until the server closes, so join below waits for the
            // exchange to end.
            client->ReadSome(std::span<std::uint8_t>(&byte, 1)); // until the listener's side closes
        }
    });
    auto server = listener.Accept(10000);
    ASSERT_TRUE(server);
    std::uint8_t got[2] = {};
    EXPECT_EQ(server->ReadExact(got), ReadStatus::Ok);
    EXPECT_EQ(got[0], 'o');
    const std::uint8_t control[] = {4, 0, 0, 0};
    EXPECT_TRUE(server->WriteAll(control));
    server->Close();
    phone.join();
    // Three lookups: one per queued connection, the two strangers turned away and then the phone
    // accepted.
    EXPECT_EQ(owners->lookups, 3);

    // The strangers were hung up on and never received a byte.
    for (const int fd : {stranger, again}) {
        char byte;
        // recv gives 0 on an orderly close or -1 on a reset. Either way the strangers were hung up
        // on without getting a byte.
        EXPECT_LE(::recv(fd, &byte, 1, 0), 0);
        ::close(fd);
    }
}

TEST(TcpListener, WithOnlyStrangersConnectingAcceptWaitsItsTimeOutAndGivesNothing)
{
    const auto owners = std::make_shared<StubPeerOwner>();
    TcpListener listener(owners);
    ASSERT_TRUE(listener.Listen(0));
    const int stranger = ConnectRaw(listener.LocalPort());
    ASSERT_GE(stranger, 0);
    owners->strangers = {LocalPortOf(stranger)};
    const auto start = std::chrono::steady_clock::now();
    // After turning the stranger away the listener keeps waiting, so Accept uses the full 300 ms
    // and returns null.
    EXPECT_EQ(listener.Accept(300), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    ::close(stranger);
}

TEST(PeerOwner, TheSystemNamesThisUserForLoopbackPeersOfThisProcess)
{
    // Plain sockets and accept4 keep TcpListener out, so only SystemPeerOwner's answer is tested,
    // first for an IPv4 peer and then for an IPv6 one.
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in any = LoopbackAddress(0);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&any), sizeof any), 0);
    ASSERT_EQ(::listen(listening, 4), 0);
    const std::uint16_t port = LocalPortOf(listening);

    const int four = ConnectRaw(port);
    ASSERT_GE(four, 0);
    const int accepted = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(SystemPeerOwner()->OwnerOf(accepted), ::geteuid());
    ::close(four);
    ::close(accepted);
    EXPECT_EQ(SystemPeerOwner()->OwnerOf(listening), std::nullopt); // no peer at all

    // A peer with an IPv6 socket reaches 127.0.0.1 through an IPv4-mapped address.
    const int six = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    mapped.sin6_port = htons(port);
    ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr), 1);
    if (six < 0 || ::connect(six, reinterpret_cast<const sockaddr *>(&mapped), sizeof mapped) != 0) {
        ::close(six);
        ::close(listening);
        GTEST_SKIP() << "no IPv6 sockets here";
    }
    const int acceptedSix = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(acceptedSix, 0);
    EXPECT_EQ(SystemPeerOwner()->OwnerOf(acceptedSix), ::geteuid());
    ::close(six);
    ::close(acceptedSix);
    ::close(listening);
}

TEST(PeerOwner, AConnectionOfARealSecondUserIsTurnedAway)
{
    // Switching to another uid in the child needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    TcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    const std::uint16_t port = listener.LocalPort();
    // The child writes to this pipe only after connecting and sending. By the time Accept starts,
    // the stranger's connection is already queued.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another local user racing for the tunnel.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        const int fd = ConnectRaw(port);
        if (fd < 0)
            ::_exit(3);
        static_cast<void>(::send(fd, "EVIL PHONE", 10, MSG_NOSIGNAL));
        static_cast<void>(::write(ready[1], "x", 1));
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, 0); // the listener's verdict: hung up, or a byte
        ::_exit(got <= 0 ? 0 : 4);
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    auto accepted = listener.Accept(500);
    // A wrongly accepted stranger is sent a byte and closed, so the child exits 4 and fails the
    // exit-code check as well.
    if (accepted) {
        const std::uint8_t control[] = {4};
        accepted->WriteAll(control);
        accepted->Close();
    }
    EXPECT_FALSE(accepted);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

namespace {

// A raw client socket connected to the port on 127.0.0.1, or on ::ffff:127.0.0.1 from an IPv6 socket.
int ConnectRawFrom(bool ipv6, std::uint16_t port)
{
    if (!ipv6)
        return ConnectRaw(port);
    // The IPv6 path reaches the IPv4 loopback listener through the mapped address, the form
    // SystemPeerOwner must also handle.
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    mapped.sin6_port = htons(port);
    ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&mapped), sizeof mapped) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits until a closed socket connected to the port lingers in the kernel's
// table in FIN_WAIT2 (it reaches that once its FIN is acknowledged).
bool ClosedPeerLingers(bool ipv6, std::uint16_t port)
{
    char remotePort[8];
    // /proc/net/tcp shows the remote port as four upper-case hex digits after a colon; port 8080
    // becomes ":1F90". remotePort holds that suffix.
    std::snprintf(remotePort, sizeof remotePort, ":%04X", port);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream table(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp");
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            // A row matches when its remote column ends with the port and its state field is "05",
            // the state named above. The table is reread every 20 ms for up to 30 s.
            if (fields >> slot >> local >> remote >> state && remote.ends_with(remotePort) && state == "05")
                return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The group is changed first, because once setresuid drops root the process could no longer change
// its group.
bool ActAs(uid_t uid) { return ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0; }

constexpr uid_t kStranger = 65534;
constexpr uid_t kNormalClient = 65533;

// What the client process saw, as its exit code.
enum ClientVerdict { kRefusedTheStrangerAcceptedItsOwn, kNoListener, kStrangerAccepted, kOwnRefused, kNoStranger };

// The four combinations of root or non-root client and IPv4 or mapped IPv6 stranger.
struct ClosedStrangerCase {
    const char *name;
    bool clientIsRoot;
    bool ipv6;
};

class ClosedStranger : public testing::TestWithParam<ClosedStrangerCase> {};

// Another user connects, writes a device information and closes before the
// client accepts. Its closed socket lingers in the kernel's table with uid 0
// and no inode, which must not pass for the client's own, root or not.
TEST_P(ClosedStranger, IsTurnedAwayAndTheClientsOwnPeerStillAccepted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two other users";
    // The kStrangerAccepted and kOwnRefused verdicts are the real failures; kNoListener and
    // kNoStranger mean the setup did not get that far. Only exit 0 passes.
    const ClosedStrangerCase c = GetParam();
    if (c.ipv6) {
        const int six = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (six < 0)
            GTEST_SKIP() << "no IPv6 sockets here";
        ::close(six);
    }
    // The client runs in a child, so it can become kNormalClient without changing the test
    // process.
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        // The stranger is started while we may still change users; it waits for the port.
        int portPipe[2];
        if (::pipe(portPipe) != 0)
            ::_exit(kNoStranger);
        const pid_t stranger = ::fork();
        if (stranger == 0) {
            // The port arrives as raw bytes through the pipe. A short read or a failed user switch
            // exits 1, which the client treats as kNoStranger.
            std::uint16_t port = 0;
            if (::read(portPipe[0], &port, sizeof port) != sizeof port || !ActAs(kStranger))
                ::_exit(1);
            const int fd = ConnectRawFrom(c.ipv6, port);
            if (fd < 0)
                ::_exit(1);
            // The stranger completes its connection, sends and closes, all before the client calls
            // Accept.
            static_cast<void>(::send(fd, "EVIL PHONE INFO", 15, MSG_NOSIGNAL));
            ::close(fd);
            ::_exit(0);
        }
        if (!c.clientIsRoot && !ActAs(kNormalClient))
            ::_exit(kNoListener);
        TcpListener listener;
        if (!listener.Listen(0))
            ::_exit(kNoListener);
        const std::uint16_t port = listener.LocalPort();
        int status = 0;
        // Waiting for the stranger to exit 0 makes sure its connect, send and close are done
        // before the client goes on.
        if (stranger < 0 || ::write(portPipe[1], &port, sizeof port) != sizeof port ||
            ::waitpid(stranger, &status, 0) != stranger || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ::_exit(kNoStranger);
        // Accepting only after the closed socket shows up in the table makes the lingering entry
        // the thing Accept sees.
        if (!ClosedPeerLingers(c.ipv6, port))
            ::_exit(kNoStranger);
        // A 500 ms Accept must return null, because the stranger's queued connection has to be
        // turned away.
        if (listener.Accept(500))
            ::_exit(kStrangerAccepted);
        const int own = ConnectRawFrom(c.ipv6, port);
        // The client's own connection, from the same address family, must then be accepted within
        // 5 s.
        const bool accepted = own >= 0 && listener.Accept(5000) != nullptr;
        ::_exit(accepted ? kRefusedTheStrangerAcceptedItsOwn : kOwnRefused);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(client, &status, 0), client);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kRefusedTheStrangerAcceptedItsOwn);
}

INSTANTIATE_TEST_SUITE_P(RootOrNot, ClosedStranger,
                         testing::Values(ClosedStrangerCase{"RootClientIPv4", true, false},
                                         ClosedStrangerCase{"RootClientMappedIPv6", true, true},
                                         ClosedStrangerCase{"UserClientIPv4", false, false},
                                         ClosedStrangerCase{"UserClientMappedIPv6", false, true}),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
