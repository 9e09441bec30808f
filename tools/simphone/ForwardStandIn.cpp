/*
 * Stands in for adb's forward command. It parses the adb arguments, binds a loopback TCP listener
 * and an abstract control socket, prints the port, and forks a detached child that joins each
 * accepted TCP client to the server's abstract socket. A removal command connects to the control
 * socket and waits for the child to hang up, which happens only after the child has closed its
 * listener. Each joined pair is copied on its own detached thread, counted in an atomic that Serve
 * waits on before it returns.
 */
#include "tools/simphone/ForwardStandIn.h"

#include "platform/files/UniqueFd.h"
#include "tools/simphone/SocketIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace pivrel::simphone {

namespace {

using namespace std::chrono_literals;

// While no relay runs, Serve ends this long after the last accepted client, or after its own
// start, even if it is never removed.
constexpr auto kIdleLimit = 60s;
// Far above the stand-in's 200 ms poll, for a busy machine.
constexpr std::chrono::milliseconds kRemovalLimit = 10s;

std::string ControlSocket(uint16_t port) { return ForwardStandInSocket(port) + "-control"; }

// Accepts only "tcp:" followed by a whole nonzero port that fits 16 bits. For example, "tcp:27183"
// gives 27183, while "tcp:0", "tcp:70000" and "tcp:5x" give nothing.
std::optional<uint16_t> TcpPort(const std::string &spec)
{
    if (spec.rfind("tcp:", 0) != 0)
        return std::nullopt;
    uint16_t port = 0;
    const char *end = spec.data() + spec.size();
    const auto [p, ec] = std::from_chars(spec.data() + 4, end, port);
    if (ec != std::errc{} || p != end || port == 0)
        return std::nullopt;
    return port;
}

// Copies both ways until either side ends, then ends both.
void Relay(UniqueFd a, UniqueFd b)
{
    char buffer[65536];
    for (;;) {
        // Blocks without a timeout. revents also reports hangup and error, so such a side is read,
        // and a count of zero or less ends the relay.
        pollfd fds[2] = {{a.Get(), POLLIN, 0}, {b.Get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            break;
        bool ended = false;
        for (int i = 0; i < 2 && !ended; ++i) {
            if (!fds[i].revents)
                continue;
            const long n = ReadSome(fds[i].fd, buffer, sizeof buffer);
            // A read that ends or fails, or a write that does not complete, stops copying in both
            // directions.
            ended = n <= 0 || !WriteAll(fds[1 - i].fd, buffer, static_cast<size_t>(n));
        }
        if (ended)
            break;
    }
}

void Serve(UniqueFd listener, UniqueFd control, uint16_t port)
{
    std::atomic<int> relays{0};
    auto lastActivity = std::chrono::steady_clock::now();
    // Keeps running while the listener is open or any relay is still copying, so a removal does
    // not cut connections that are already joined.
    while (listener.Valid() || relays > 0) {
        if (relays == 0 && std::chrono::steady_clock::now() - lastActivity > kIdleLimit)
            break;
        pollfd fds[2] = {{listener.Get(), POLLIN, 0}, {control.Get(), POLLIN, 0}};
        // The 200 ms timeout lets the idle check above run even while no socket becomes ready.
        if (::poll(fds, 2, 200) <= 0)
            continue;
        // The removal connection is held in removal until the end of this block. Its hang-up
        // therefore reaches the command only after listener and control have been reset.
        if (fds[1].revents) {
            // Hung up only after the listener is closed: the removal command waits for that.
            UniqueFd removal = AcceptWithin(control.Get(), 0ms);
            listener = UniqueFd();
            control = UniqueFd();
            continue;
        }
        if (!fds[0].revents)
            continue;
        UniqueFd client = AcceptWithin(listener.Get(), 0ms);
        if (!client.Valid())
            continue;
        lastActivity = std::chrono::steady_clock::now();
        // Each client gets its own connection to the server's socket.
        UniqueFd server = ConnectAbstract(ForwardStandInSocket(port));
        if (!server.Valid())
            continue; // nobody listens on the phone: adb closes the connection
        ++relays;
        // relays is captured by reference; the wait loop below keeps it alive until every thread
        // has decremented it.
        std::thread([&relays, c = std::move(client), s = std::move(server)]() mutable {
            Relay(std::move(c), std::move(s));
            --relays;
        }).detach();
    }
    // Relays only touch `relays` last; wait for that before it goes out of scope.
    while (relays > 0)
        std::this_thread::sleep_for(10ms);
}

} // namespace

std::string ForwardStandInSocket(uint16_t port) { return "pivrel-simserver-forward-" + std::to_string(port); }

int RunForwardStandIn(const std::vector<std::string> &adbArgs)
{
    // Looks for "forward" anywhere in the arguments, so global options before it are skipped. Two
    // more words must follow it.
    size_t i = 0;
    while (i < adbArgs.size() && adbArgs[i] != "forward")
        ++i;
    if (i + 2 >= adbArgs.size()) {
        std::fprintf(stderr, "error: no forward command\n");
        return 1;
    }
    if (adbArgs[i + 1] == "--remove") {
        const auto port = TcpPort(adbArgs[i + 2]);
        const UniqueFd standIn = port ? ConnectAbstract(ControlSocket(*port)) : UniqueFd();
        if (!standIn.Valid()) {
            std::fprintf(stderr, "error: listener '%s' not found\n", adbArgs[i + 2].c_str());
            return 1;
        }
        // As with adb, no new connection is taken once the command returns.
        char byte;
        if (!WaitReadable(standIn.Get(), kRemovalLimit) || ReadSome(standIn.Get(), &byte, 1) != 0) {
            std::fprintf(stderr, "error: listener '%s' did not stop\n", adbArgs[i + 2].c_str());
            return 1;
        }
        return 0;
    }
    const auto port = TcpPort(adbArgs[i + 1]);
    if (!port || adbArgs[i + 2].rfind("localabstract:", 0) != 0) {
        std::fprintf(stderr, "error: only tcp:PORT localabstract:NAME is stood in for\n");
        return 1;
    }
    // Both sockets are bound before the fork, so a bind failure reaches the caller as exit code 1
    // and the child inherits working sockets.
    UniqueFd listener = ListenTcp("127.0.0.1", *port);
    UniqueFd control = ListenAbstract(ControlSocket(*port));
    if (!listener.Valid() || !control.Valid()) {
        std::fprintf(stderr, "error: cannot bind listener: Address already in use\n");
        return 1;
    }
    // Flushed before the fork so that the child cannot write the buffered port a second time.
    std::printf("%u\n", *port);
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child > 0)
        return 0;
    // The background half: off the caller's pipes, so the command itself ends now.
    ::setsid();
    // Pointing descriptors 0 to 2 at /dev/null releases the caller's pipes, so a caller that reads
    // until end of output is not held up by the child.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    // _exit then skips the atexit handlers and stdio state inherited from the parent.
    Serve(std::move(listener), std::move(control), *port);
    ::_exit(0);
}

} // namespace pivrel::simphone
