#include "platform/net/TcpConnection.h"
#include "TcpTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace pivrel;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::set<int> OpenDescriptors()
{
    std::set<int> fds;
    DIR *dir = opendir("/proc/self/fd");
    const int own = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own)
            fds.insert(std::atoi(entry->d_name));
    }
    closedir(dir);
    return fds;
}

bool CloseOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// The system calls a thread polls in (plain poll exists only on some architectures).
#ifdef SYS_poll
constexpr long kPollCalls[] = {SYS_poll, SYS_ppoll};
#else
constexpr long kPollCalls[] = {SYS_ppoll};
#endif

// Runs body on another thread; the future is ready when it returns.
template <typename Result> std::future<Result> OnThread(std::function<Result()> body)
{
    return std::async(std::launch::async, std::move(body));
}

TEST(TcpConnection, ReadExactGathersBytesWrittenInPieces)
{
    const Bytes message = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (std::size_t cut = 1; cut < message.size(); ++cut) {
        test::TcpPair pair;
        pair.Open();
        auto reading = OnThread<std::pair<ReadStatus, Bytes>>([&] {
            Bytes got(message.size());
            const ReadStatus status = pair.server->ReadExact(got);
            return std::pair{status, got};
        });
        ASSERT_TRUE(pair.client->WriteAll(std::span(message).first(cut)));
        EXPECT_EQ(reading.wait_for(20ms), std::future_status::timeout) << "returned before the last piece";
        ASSERT_TRUE(pair.client->WriteAll(std::span(message).subspan(cut)));
        ASSERT_EQ(reading.wait_for(5s), std::future_status::ready);
        const auto [status, got] = reading.get();
        EXPECT_EQ(status, ReadStatus::Ok);
        EXPECT_EQ(got, message) << "cut at " << cut;
    }
}

TEST(TcpConnection, PeerCloseGivesEndOfStreamAfterTheDataBeforeIt)
{
    test::TcpPair pair;
    pair.Open();
    const Bytes two = {7, 8};
    ASSERT_TRUE(pair.client->WriteAll(two));
    pair.client->Close();
    pair.client.reset();

    std::uint8_t buffer[4] = {};
    EXPECT_EQ(pair.server->ReadSome(buffer), 2);
    EXPECT_EQ(pair.server->ReadSome(buffer), 0);
    EXPECT_EQ(pair.server->ReadExact(buffer), ReadStatus::EndOfStream);
}

TEST(TcpConnection, ReadExactStoppedByEndOfStreamInTheMiddle)
{
    test::TcpPair pair;
    pair.Open();
    const Bytes three = {1, 2, 3};
    ASSERT_TRUE(pair.client->WriteAll(three));
    pair.client.reset(); // the last holder lets go: the descriptor closes
    std::uint8_t buffer[12] = {};
    EXPECT_EQ(pair.server->ReadExact(buffer), ReadStatus::EndOfStream);
}

TEST(TcpConnection, WritingToAClosedPeerFailsWithoutSigpipe)
{
    test::TcpPair pair;
    pair.Open();
    pair.client.reset();
    const Bytes chunk(1 << 16, 0x55);
    bool ok = true;
    // The first writes may still be taken by the system; a later one meets the reset.
    for (int i = 0; i < 100 && ok; ++i)
        ok = pair.server->WriteAll(chunk);
    EXPECT_FALSE(ok);
}

// True once the thread sleeps in poll, where every blocking call of a
// connection waits; false when it has not got there within the bound.
bool WaitUntilBlockedInPoll(const std::atomic<pid_t> &tid, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    do {
        if (tid.load() != 0) {
            // The number of the system call the thread is in, or "running".
            std::ifstream in("/proc/self/task/" + std::to_string(tid.load()) + "/syscall");
            long number = -1;
            if (in >> number && std::find(std::begin(kPollCalls), std::end(kPollCalls), number) != std::end(kPollCalls))
                return true;
        }
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Every call blocked on a connection ends at once when another thread closes it.
struct BlockedCase {
    const char *name;
    // True when the call reports success; `lots` is more than the socket buffers hold.
    std::function<bool(TcpConnection &, const Bytes &lots)> blockedCall;
};

void PrintTo(const BlockedCase &c, std::ostream *os) { *os << c.name; }

class TcpConnectionCloseWakes : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(TcpConnectionCloseWakes, BlockedCallEndsWithFailure)
{
    test::TcpPair pair;
    pair.Open();
    const Bytes lots(64 << 20, 0xAB);                    // made here, so the call only writes
    std::shared_ptr<TcpConnection> reader = pair.server; // the blocked thread's own reference
    std::atomic<pid_t> tid{0};
    auto blocked = OnThread<bool>([&, reader] {
        tid.store(gettid());
        return GetParam().blockedCall(*reader, lots);
    });
    // Filling the socket buffers may take a while on a busy machine; the call must get to its wait.
    ASSERT_TRUE(WaitUntilBlockedInPoll(tid, 60s)) << "the call did not block";
    ASSERT_EQ(blocked.wait_for(0ms), std::future_status::timeout) << "the call returned";

    const auto start = std::chrono::steady_clock::now();
    pair.server->Close();
    pair.server.reset(); // the owner drops its field while the call still runs
    ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(blocked.get());
    EXPECT_TRUE(reader->IsClosed());
}

const BlockedCase kBlockedCases[] = {
    {"ReadExact",
     [](TcpConnection &c, const Bytes &) {
         std::uint8_t buffer[68];
         return c.ReadExact(buffer) == ReadStatus::Ok;
     }},
    {"ReadSome",
     [](TcpConnection &c, const Bytes &) {
         std::uint8_t byte;
         return c.ReadSome(std::span(&byte, 1)) > 0;
     }},
    {"WriteAllToAPeerThatDoesNotRead", [](TcpConnection &c, const Bytes &lots) { return c.WriteAll(lots); }},
};

INSTANTIATE_TEST_SUITE_P(EveryBlockingCall, TcpConnectionCloseWakes, ::testing::ValuesIn(kBlockedCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(TcpConnection, CallsAfterCloseFailAtOnce)
{
    test::TcpPair pair;
    pair.Open();
    const Bytes one = {1};
    ASSERT_TRUE(pair.client->WriteAll(one));
    pair.server->Close();
    pair.server->Close();
    std::uint8_t byte;
    EXPECT_EQ(pair.server->ReadSome(std::span(&byte, 1)), -1) << "buffered data is not handed out after Close";
    EXPECT_EQ(pair.server->ReadExact(std::span(&byte, 1)), ReadStatus::Failed);
    EXPECT_FALSE(pair.server->WriteAll(one));
    EXPECT_FALSE(pair.server->Connect(1));
}

TEST(TcpConnection, CloseEndsAConnectThatWaitsForAFullBacklog)
{
    // A raw listener with the smallest backlog, never accepting: once its queue is
    // full the system drops further connection requests and a connect waits.
    const int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listenFd, 0), 0);
    socklen_t length = sizeof address;
    getsockname(listenFd, reinterpret_cast<sockaddr *>(&address), &length);
    const std::uint16_t port = ntohs(address.sin_port);

    std::vector<std::shared_ptr<TcpConnection>> fillers;
    std::shared_ptr<TcpConnection> waiting;
    std::future<bool> connecting;
    for (int i = 0; i < 8 && !waiting; ++i) {
        auto candidate = TcpConnection::Create();
        auto attempt = OnThread<bool>([candidate, port] { return candidate->Connect(port); });
        // A connect the backlog takes ends at once; one whose request is dropped waits for a
        // resend, which is dropped too. Two seconds tell them apart even on a busy machine.
        if (attempt.wait_for(2s) == std::future_status::timeout) {
            waiting = candidate;
            connecting = std::move(attempt);
        } else {
            fillers.push_back(candidate);
        }
    }
    ASSERT_TRUE(waiting) << "no connect ever waited";
    waiting->Close();
    ASSERT_EQ(connecting.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(connecting.get());
    close(listenFd);
}

TEST(TcpConnection, DescriptorsAreCloseOnExecAndAllReleased)
{
    const std::set<int> before = OpenDescriptors();
    {
        test::TcpPair pair;
        pair.Open();
        std::set<int> during = OpenDescriptors();
        int added = 0;
        for (int fd : during) {
            if (!before.count(fd)) {
                ++added;
                EXPECT_TRUE(CloseOnExec(fd)) << "descriptor " << fd;
            }
        }
        EXPECT_GE(added, 5); // listener, and a socket and a wake-up descriptor per connection

        // Closing from another thread while a read holds its own reference.
        std::shared_ptr<TcpConnection> reader = pair.server;
        auto blocked = OnThread<std::ptrdiff_t>([reader] {
            std::uint8_t byte;
            return reader->ReadSome(std::span(&byte, 1));
        });
        pair.server->Close();
        pair.server.reset();
        ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(blocked.get(), -1);
        reader.reset();
        pair.client->Close();
        pair.listener.Close();
        EXPECT_EQ(pair.listener.Accept(0), nullptr);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
