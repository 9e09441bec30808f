// One running client per user: the check, the message a later client sends,
// and what a stale socket or a strange peer does.
#include "platform/instance/InstanceGuard.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/platform/instance/TempRuntimeDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pivrel {
namespace {

using namespace std::chrono_literals;

// Gives the whole test program one QCoreApplication, made before the first test and destroyed
// after the last, so the event-loop calls below have an application instance.
class CoreApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    // Writable storage for the program name, because QCoreApplication takes argc and argv by
    // reference and they must outlive it.
    char name_[16] = "pivrel-tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// Registered during static initialisation, so gtest runs SetUp before any test; gtest takes
// ownership of the environment.
[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

// Serves this thread's events until `done` holds or the bound has passed.
template <typename Done> bool ServeUntil(Done done, int boundMs = 10000)
{
    // Events are served in slices of at most 20 ms, so done is rechecked at least that often; the
    // final call reports whether it held even if the deadline ran out at the same moment.
    QDeadlineTimer deadline(boundMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Runs `job` on another thread while this one serves events; true when it finished in time.
template <typename Job> bool RunServing(Job job)
{
    std::atomic<bool> done{false};
    // Notify blocks until answered, while the answering handler runs only when this thread serves
    // events, so the sender must run on a worker or it could only time out.
    std::thread worker([&] {
        job();
        done = true;
    });
    const bool finished = ServeUntil([&] { return done.load(); });
    // Joined even when serving gave up, so a job that never returns hangs here rather than
    // outliving the test.
    worker.join();
    return finished;
}

// A raw peer: connects to `path` and writes `bytes`, then closes.
void SendRaw(const std::string &path, const std::vector<char> &bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    // An empty vector makes a peer that connects and closes without sending anything.
    if (!bytes.empty()) {
        EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    ::close(fd);
}

class InstanceGuardTest : public testing::Test {
protected:
    // Declared before first, so the runtime folder is set up before the guard and torn down after
    // it, members being destroyed in reverse order.
    test::TempRuntimeDir runtime;
    InstanceGuard first;
    std::vector<std::uint32_t> received;
    // Set by the worker once Notify returns and read by the handler on this thread, hence atomic;
    // returnedBeforeHandled latches true if any message is handled after its sender had already
    // returned.
    std::atomic<bool> notifyReturned{false};
    bool returnedBeforeHandled = false;

    void AnswerRecording()
    {
        // Returns 1 as the answer sent back to the peer; the descriptor-limit test reads that 1
        // from the socket.
        first.Answer([this](std::uint32_t msg) -> std::intptr_t {
            returnedBeforeHandled = returnedBeforeHandled || notifyReturned;
            received.push_back(msg);
            return 1;
        });
    }
};

TEST_F(InstanceGuardTest, TheFirstClientTakesTheOwnerOnlySocketAndLaterOnesFindIt)
{
    // The first caller gets false and from then on holds the socket at Path.
    ASSERT_FALSE(first.Exists("Pivrel"));
    EXPECT_EQ(first.Path(), runtime.Folder() + "Pivrel.instance");
    struct stat st {};
    ASSERT_EQ(::lstat(first.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Mode 0600: only this user can connect.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    InstanceGuard second;
    // Later guards find the socket without taking it, however many ask.
    EXPECT_TRUE(second.Exists("Pivrel"));
    InstanceGuard third;
    EXPECT_TRUE(third.Exists("Pivrel"));
}

TEST_F(InstanceGuardTest, TheSenderWaitsUntilTheRunningClientHasHandledTheMessage)
{
    ASSERT_FALSE(first.Exists("Pivrel"));
    AnswerRecording();
    InstanceGuard second;
    ASSERT_TRUE(second.Exists("Pivrel"));
    bool delivered = false;
    ASSERT_TRUE(RunServing([&] {
        delivered = second.Notify(0x402, 5s);
        notifyReturned = true;
    }));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(received, std::vector<std::uint32_t>{0x402});
    // Stays false only if the handler ran before notifyReturned was set, that is, the sender
    // waited for the handling.
    EXPECT_FALSE(returnedBeforeHandled);
}

TEST_F(InstanceGuardTest, ASenderGivesUpWhenTheRunningClientDoesNotAnswerInTime)
{
    // Holds the socket but is not answering yet.
    ASSERT_FALSE(first.Exists("Pivrel"));
    InstanceGuard second;
    ASSERT_TRUE(second.Exists("Pivrel"));
    const auto start = std::chrono::steady_clock::now();
    // No Answer was installed, so with a 300 ms bound Notify returns false, well inside 3 s.
    EXPECT_FALSE(second.Notify(0x402, 300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(InstanceGuardTest, ASocketLeftByAClientThatCrashedIsReplaced)
{
    const std::string path = runtime.Folder() + "Pivrel.instance";
    {
        // Bound, never listening, closed: what a killed client leaves behind.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    // A bound name with no listener counts as stale, so first takes it over instead of deferring
    // to it.
    ASSERT_FALSE(first.Exists("Pivrel"));
    AnswerRecording();
    InstanceGuard second;
    ASSERT_TRUE(second.Exists("Pivrel"));
    bool delivered = false;
    ASSERT_TRUE(RunServing([&] { delivered = second.Notify(0x402, 5s); }));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(received, std::vector<std::uint32_t>{0x402});
}

TEST_F(InstanceGuardTest, APeerThatSendsTooLittleIsDroppedAndTheNextOneStillAnswered)
{
    ASSERT_FALSE(first.Exists("Pivrel"));
    AnswerRecording();
    // Zero, one and three bytes, all short of the 4-byte message sent as a 32-bit value elsewhere
    // here; none reaches the handler.
    const std::vector<std::vector<char>> partial = {{}, {'\x02'}, {'\x02', '\x04', '\x00'}};
    for (const auto &bytes : partial)
        SendRaw(first.Path(), bytes);
    InstanceGuard second;
    ASSERT_TRUE(second.Exists("Pivrel"));
    bool delivered = false;
    ASSERT_TRUE(RunServing([&] { delivered = second.Notify(0x403, 5s); }));
    EXPECT_TRUE(delivered);
    // Only the complete message from second is recorded.
    EXPECT_EQ(received, std::vector<std::uint32_t>{0x403});
}

TEST_F(InstanceGuardTest, AGuardReleasesItsSocketWhenItEnds)
{
    {
        InstanceGuard gone;
        ASSERT_FALSE(gone.Exists("Pivrel"));
    }
    // The fixture's guard can take the name after gone ends, so the socket was released rather
    // than left behind.
    EXPECT_FALSE(first.Exists("Pivrel"));
}

// A folder path deeper than a socket address holds (107 bytes): a long
// $XDG_RUNTIME_DIR, or a long home with no runtime folder at all.
TEST(InstanceGuard, AFolderTooDeepForASocketAddressStillHoldsTheOwnerOnlySocket)
{
    // Both ways the folder is chosen: XDG_RUNTIME_DIR itself, or with it unset the fallback under
    // XDG_CONFIG_HOME.
    for (const bool runtimeSet : {true, false}) {
        SCOPED_TRACE(runtimeSet ? "deep runtime folder" : "deep configuration folder");
        test::TempConfigHome home;
        test::TempRuntimeDir runtime;
        std::string deep = (runtimeSet ? runtime.Folder() : home.Root() + "/") + "a-rather-long-user-name/";
        // Seven-character steps are appended until the path reaches at least 200 bytes, far past
        // the 107 an address holds.
        while (deep.size() < 200)
            deep += "deeper/";
        std::filesystem::create_directories(deep);
        // Owner-only, because a runtime folder open to others is not used, as the RuntimeFolder
        // test below shows.
        ASSERT_EQ(::chmod(deep.c_str(), 0700), 0);
        test::ScopedEnv env;
        if (runtimeSet) {
            env.Set("XDG_RUNTIME_DIR", deep);
        } else {
            env.Set("XDG_CONFIG_HOME", deep);
            ::unsetenv("XDG_RUNTIME_DIR");
        }

        InstanceGuard first;
        ASSERT_FALSE(first.Exists("Pivrel"));
        // rfind at position 0 tests that the socket path starts with the deep folder.
        EXPECT_EQ(first.Path().rfind(deep, 0), 0u) << first.Path();
        struct stat st {};
        ASSERT_EQ(::lstat(first.Path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        std::vector<std::uint32_t> received;
        first.Answer([&received](std::uint32_t msg) -> std::intptr_t {
            received.push_back(msg);
            return 1;
        });
        InstanceGuard second;
        EXPECT_TRUE(second.Exists("Pivrel"));
        bool delivered = false;
        // A full message round trip still works despite the path's length.
        ASSERT_TRUE(RunServing([&] { delivered = second.Notify(0x404, 5s); }));
        EXPECT_TRUE(delivered);
        EXPECT_EQ(received, std::vector<std::uint32_t>{0x404});
    }
}

// Takes every descriptor this process may still open (the limit lowered to at
// most 1024 first, so filling it stays quick) until Release or the end of scope.
class ExhaustedDescriptors {
public:
    explicit ExhaustedDescriptors(int model)
    {
        // ok_ ends true only if the limit was read and lowered and the dup loop stopped on EMFILE
        // rather than on some other error.
        ok_ = ::getrlimit(RLIMIT_NOFILE, &saved_) == 0;
        rlimit lowered = saved_;
        // The soft limit becomes at most 1024: a soft limit of 524288 gives 1024, one of 256 stays
        // 256; the hard limit is kept.
        lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 1024);
        ok_ = ok_ && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        // Each dup takes the lowest free descriptor, until none remain under the limit.
        for (int fd; (fd = ::dup(model)) >= 0;)
            fillers_.push_back(fd);
        ok_ = ok_ && errno == EMFILE;
    }
    ~ExhaustedDescriptors() { Release(); }
    ExhaustedDescriptors(const ExhaustedDescriptors &) = delete;
    ExhaustedDescriptors &operator=(const ExhaustedDescriptors &) = delete;

    bool Exhausted() const { return ok_; }
    // Exposed so a forked child can close them and regain room for descriptors of its own.
    const std::vector<int> &Fillers() const { return fillers_; }
    void Release()
    {
        for (const int fd : fillers_)
            ::close(fd);
        fillers_.clear();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    std::vector<int> fillers_;
    bool ok_ = false;
};

TEST_F(InstanceGuardTest, AtTheDescriptorLimitTheListenerRestsAndAnswersOnceDescriptorsFree)
{
    ASSERT_FALSE(first.Exists("Pivrel"));
    AnswerRecording();
    // A later client has connected and sent its message before the descriptors ran out.
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, first.Path().c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::connect(peer, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    const std::uint32_t msg = 0x1234;
    ASSERT_EQ(::send(peer, &msg, sizeof(msg), MSG_NOSIGNAL), static_cast<ssize_t>(sizeof(msg)));

    // With every descriptor taken, the listener cannot accept the pending connection.
    ExhaustedDescriptors exhausted(peer);
    ASSERT_TRUE(exhausted.Exhausted());

    // One second of the event loop: each wake-up is counted; a listener that
    // retries at once wakes it thousands of times.
    bool over = false;
    // WaitForMoreEvents blocks until something happens, so each pass counts one wake-up; this
    // single-shot timer ends the count after 1 s.
    QTimer::singleShot(1000, QCoreApplication::instance(), [&over] { over = true; });
    int wakeUps = 0;
    while (!over) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++wakeUps;
    }
    // Fewer than 200 wake-ups in the second means the listener rested instead of retrying; and
    // since it could not accept, nothing was handled.
    EXPECT_LT(wakeUps, 200);
    EXPECT_TRUE(received.empty());

    exhausted.Release();
    // Once descriptors are free the pending connection is accepted and its message handled.
    EXPECT_TRUE(ServeUntil([this] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<std::uint32_t>{msg});
    std::uint32_t answer = 0;
    // MSG_WAITALL waits for all 4 answer bytes; the handler's return value 1 is what comes back.
    EXPECT_EQ(::recv(peer, &answer, sizeof(answer), MSG_WAITALL), static_cast<ssize_t>(sizeof(answer)));
    EXPECT_EQ(answer, 1u);
    ::close(peer);
}

// Later clients start while the running one is out of descriptors and wait
// for their answer (at most 5 s each): they are answered as soon as
// descriptors come free.
TEST_F(InstanceGuardTest, SecondStartsWaitingAtTheDescriptorLimitAreAnsweredOnceDescriptorsFree)
{
    ASSERT_FALSE(first.Exists("Pivrel"));
    AnswerRecording();
    // Any open descriptor serves as the model for the fillers.
    ExhaustedDescriptors exhausted(STDERR_FILENO);
    ASSERT_TRUE(exhausted.Exhausted());

    std::vector<pid_t> starts;
    for (std::uint32_t msg = 0x501; msg <= 0x503; ++msg) {
        const pid_t start = ::fork();
        // Each child inherits the full table and lowered limit; closing the fillers gives it room
        // for its own socket, and it exits 0 only if its message is answered within 5 s.
        if (start == 0) {
            for (const int fd : exhausted.Fillers())
                ::close(fd);
            ::_exit(NotifyRunningInstance("Pivrel", msg, 5s) ? 0 : 1);
        }
        starts.push_back(start);
    }
    // The later clients connect and wait while the listener rests.
    ServeUntil([] { return false; }, 1000);
    EXPECT_TRUE(received.empty());

    exhausted.Release();
    const auto freed = std::chrono::steady_clock::now();
    EXPECT_TRUE(ServeUntil([this] { return received.size() == 3; }));
    // All three are handled within 2 s of the release, well inside each sender's 5 s bound, so the
    // listener resumed promptly.
    EXPECT_LT(std::chrono::steady_clock::now() - freed, 2s);
    for (const pid_t start : starts) {
        int status = 0;
        ASSERT_EQ(::waitpid(start, &status, 0), start);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a later client got no answer";
    }
}

TEST(RuntimeFolder, FallsBackToAPrivateFolderInTheUsersHomeUnlessTheRuntimeFolderIsPrivate)
{
    test::TempConfigHome home;
    test::TempRuntimeDir runtime;
    // A private runtime folder is used as it is.
    EXPECT_EQ(RuntimeFolder("pivrel-test"), runtime.Folder());

    const std::string fallback = home.ConfigHome() + "pivrel-test/runtime/";
    const std::string open = runtime.Folder() + "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    // chmod after mkdir, since the umask may have removed bits mkdir was asked for.
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    // A folder open to others, a relative path, an empty value and a missing folder each lead to
    // pivrel-test/runtime/ under the configuration home.
    for (const char *value : {open.c_str(), "relative/folder", "", "/no/such/folder"}) {
        ::setenv("XDG_RUNTIME_DIR", value, 1);
        EXPECT_EQ(RuntimeFolder("pivrel-test"), fallback) << value;
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    // The fallback is made owner-only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RuntimeFolder, WhatAnotherUserPlantsInTheSharedTemporaryFolderDoesNotStopTheClient)
{
    test::TempConfigHome home;
    test::ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", "");
    // The name a shared fallback would take, planted first: a link to a folder that is not ours.
    const std::string prefix = "pivrel-test-" + std::to_string(::getpid());
    const std::string planted = "/tmp/" + prefix + "-" + std::to_string(::getuid());
    ASSERT_EQ(::symlink("/", planted.c_str()), 0);
    const std::string folder = RuntimeFolder(prefix);
    ::unlink(planted.c_str());
    EXPECT_EQ(folder, home.ConfigHome() + prefix + "/runtime/");

    InstanceGuard guard;
    // The guard takes its socket there, so the planted link did not stop the client.
    EXPECT_FALSE(guard.Exists(prefix));
    EXPECT_EQ(guard.Path(), folder + prefix + ".instance");
}

TEST_F(InstanceGuardTest, ASendThatOnlyConnectsReachesTheRunningClientAndNeverTakesTheSocket)
{
    // Nobody runs: nothing is delivered, and a client started afterwards is the first.
    EXPECT_FALSE(NotifyRunningInstance("Pivrel", 0x403, 300ms));
    ASSERT_FALSE(first.Exists("Pivrel"));

    AnswerRecording();
    bool delivered = false;
    ASSERT_TRUE(RunServing([&] {
        delivered = NotifyRunningInstance("Pivrel", 0x403, 5s);
        notifyReturned = true;
    }));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(received, std::vector<std::uint32_t>{0x403});
}

TEST_F(InstanceGuardTest, ASendForOneProgramReachesOnlyAClientStartedFromThatFile)
{
    ASSERT_FALSE(first.Exists("Pivrel"));
    AnswerRecording();
    // The running client is this process; a link to its program file names the same file.
    const std::string own = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string link = runtime.Folder() + "own-program";
    std::filesystem::create_symlink(own, link);
    // Another file of the same name and bytes is another program.
    const std::string copy = runtime.Folder() + std::filesystem::path(own).filename().string();
    std::filesystem::copy_file(own, copy);

    // The copy has the same file name and bytes but is another file, and missing does not exist;
    // neither may reach the running client.
    for (const std::string &program : {copy, runtime.Folder() + "missing"})
        EXPECT_FALSE(NotifyRunningInstanceOf("Pivrel", program, 0x403, 5s)) << program;
    bool delivered = false;
    ASSERT_TRUE(RunServing([&] {
        // The link resolves to the running program's file, so the message is delivered and
        // handled.
        delivered = NotifyRunningInstanceOf("Pivrel", link, 0x403, 5s);
        notifyReturned = true;
    }));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(received, std::vector<std::uint32_t>{0x403});
}

} // namespace
} // namespace pivrel
