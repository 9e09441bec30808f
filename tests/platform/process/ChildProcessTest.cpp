/*
 * Tests for spawning child processes and for the output pipe. They check that exit codes are
 * reported with signal deaths as 128 plus the signal number, and that failed starts give an empty
 * handle with pid 0. They also cover termination across threads, timed waits, the descriptors,
 * input and signal state a child starts with, its working folder, its session and the reaping of
 * dropped handles. `RunToEnd` is the shared path: spawn with the pipe's write end as output, close
 * our copy of that end, wait for the exit, then read what the pipe holds.
 */
#include "platform/process/ChildProcess.h"
#include "platform/process/OutputPipe.h"
#include "tests/platform/process/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

using namespace pivrel;
using pivrel::test::TempFolder;
using namespace std::chrono_literals;

namespace {

// What `RunToEnd` gives back: the child's exit code and everything it wrote to its output.
struct Finished {
    std::uint32_t exitCode;
    std::string output;
};

// Runs a small command to its end and collects what it wrote (it must fit the pipe).
Finished RunToEnd(std::vector<std::string> argv, bool inheritStdin = false, const std::string &workDir = {})
{
    OutputPipe pipe;
    ProcessHandle child = SpawnProcess({std::move(argv), workDir, pipe.WriteFd(), inheritStdin});
    // After this the child holds the only write end, so once it exits a read finds no writer
    // instead of waiting.
    pipe.CloseWriteEnd();
    EXPECT_TRUE(child.Valid());
    const std::uint32_t code = child.Wait();
    std::string output;
    // Output is read only after the child has ended, in chunks of at most 2400 bytes; the
    // `OutputPipe` test shows 5000 bytes come back whole this way.
    pipe.ReadAvailable(output, 2400);
    return {code, output};
}

} // namespace

struct ExitCase {
    const char *script;
    std::uint32_t exitCode;
};
// Lets gtest name a failing parameter by its script.
void PrintTo(const ExitCase &c, std::ostream *out) { *out << c.script; }

class ChildExitCode : public testing::TestWithParam<ExitCase> {};

TEST_P(ChildExitCode, IsReportedAsTheProcessGaveIt)
{
    EXPECT_EQ(RunToEnd({"sh", "-c", GetParam().script}).exitCode, GetParam().exitCode);
}

// A shell killed by signal N is expected as 128 + N, so SIGKILL (9) gives 137 and SIGTERM (15)
// gives 143.
INSTANTIATE_TEST_SUITE_P(Exits, ChildExitCode,
                         testing::Values(ExitCase{"exit 0", 0}, ExitCase{"exit 3", 3}, ExitCase{"exit 255", 255},
                                         ExitCase{"kill -9 $$", 128 + 9}, ExitCase{"kill -TERM $$", 128 + 15}));

TEST(ChildProcess, ProgramThatCannotStartGivesAnEmptyHandle)
{
    TempFolder folder;
    const std::string notExecutable = folder.AddScript("plain", "");
    // Leaving only `owner_read` takes away the execute bit, so the file exists but cannot be run.
    std::filesystem::permissions(notExecutable, std::filesystem::perms::owner_read);
    // A missing absolute path, a name found nowhere on PATH, a non-executable file, a real program
    // with a missing working folder, and an empty argv.
    const std::vector<SpawnRequest> requests = {
        {{"/nonexistent/program"}, {}, -1, false},
        {{"pivrel-no-such-program"}, {}, -1, false},
        {{notExecutable}, {}, -1, false},
        {{"true"}, folder / "missing-folder", -1, false},
        {{}, {}, -1, false},
    };
    for (const SpawnRequest &request : requests) {
        ProcessHandle child = SpawnProcess(request);
        EXPECT_FALSE(child.Valid()) << (request.argv.empty() ? "(empty)" : request.argv.front());
        EXPECT_EQ(child.Pid(), 0);
    }
}

TEST(ChildProcess, TerminateFromAnotherThreadEndsTheWaiter)
{
    ProcessHandle child = SpawnProcess({{"sleep", "30"}});
    ASSERT_TRUE(child.Valid());
    // `Wait` runs on another thread so the test can see it block and then be released by
    // `Terminate`.
    auto waited = std::async(std::launch::async, [&] { return child.Wait(); });
    // While `sleep 30` runs, `Wait` must still be blocked after 100 ms.
    EXPECT_EQ(waited.wait_for(100ms), std::future_status::timeout);
    child.Terminate();
    ASSERT_EQ(waited.wait_for(10s), std::future_status::ready);
    // `Terminate` ends the child with SIGKILL, reported as 128 + 9 = 137.
    EXPECT_EQ(waited.get(), 128u + SIGKILL);
    child.Terminate(); // after the reap: must not signal whoever has the pid now
}

TEST(ChildProcess, WaitForTimesOutWhileTheChildRuns)
{
    ProcessHandle child = SpawnProcess({{"sleep", "30"}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(child.WaitFor(150));
    // A 10 ms margin below the 150 ms asked for allows for clock granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
    child.Terminate();
    EXPECT_TRUE(child.WaitFor(10000));
}

TEST(ChildProcess, ChildHoldsOnlyItsStandardDescriptors)
{
    // A descriptor of ours that someone left inheritable must not reach the child.
    const int opened = open("/dev/null", O_RDONLY);
    const int leaked = fcntl(opened, F_DUPFD, 3); // inheritable, and clear of 0..2 even if ours are closed
    close(opened);
    ASSERT_GE(leaked, 3);
    // `$$` is the shell's own pid, so this lists the shell's descriptors; exactly 0, 1 and 2 means
    // the descriptor at 3 or above did not pass.
    const Finished run = RunToEnd({"sh", "-c", "ls /proc/$$/fd; exit 0"});
    close(leaked);
    EXPECT_EQ(run.output, "0\n1\n2\n");
}

TEST(ChildProcess, StandardInputIsOursOnlyWhenAsked)
{
    const std::string script = "readlink /proc/$$/fd/0";
    // Without `inheritStdin` the child's input is /dev/null.
    EXPECT_EQ(RunToEnd({"sh", "-c", script}, false).output, "/dev/null\n");
    char ours[256] = {};
    const ssize_t length = readlink("/proc/self/fd/0", ours, sizeof ours - 1);
    // When our own standard input is closed or its link cannot be read, even an inheriting child
    // is expected to see /dev/null.
    if (length <= 0 || fcntl(STDIN_FILENO, F_GETFD) == -1)
        EXPECT_EQ(RunToEnd({"sh", "-c", script}, true).output, "/dev/null\n");
    else
        EXPECT_EQ(RunToEnd({"sh", "-c", script}, true).output, std::string(ours, length) + "\n");
}

TEST(ChildProcess, ChildStartsWithDefaultSignalHandling)
{
    // A worker thread that blocks or ignores signals must not pass that on.
    sigset_t blocked, previous;
    // SIGTERM is blocked in this thread and SIGPIPE is ignored process-wide; both states pass
    // across fork and exec unless the spawn resets them.
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    // Had the signal stayed blocked or ignored, the shell would sleep 5 s and exit 0 instead of
    // dying by it.
    const Finished term = RunToEnd({"sh", "-c", "kill -TERM $$; sleep 5"});
    const Finished pipeSignal = RunToEnd({"sh", "-c", "kill -PIPE $$; sleep 5"});
    // Both are restored before the checks so a failure leaves this process's signal state as it
    // was.
    sigaction(SIGPIPE, &old, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_EQ(term.exitCode, 128u + SIGTERM);
    EXPECT_EQ(pipeSignal.exitCode, 128u + SIGPIPE);
}

TEST(ChildProcess, RunsInTheRequestedFolder)
{
    TempFolder folder;
    EXPECT_EQ(RunToEnd({"pwd"}, false, folder.Path()).output, folder.Path() + "\n");
}

TEST(ChildProcess, HandleDroppedWhileRunningLeavesNoZombie)
{
    pid_t pid;
    {
        // The handle is destroyed while `sleep 0.2` is still running.
        ProcessHandle child = SpawnProcess({{"sleep", "0.2"}});
        pid = child.Pid();
        ASSERT_GT(pid, 0);
    }
    // The child is ours until reaped; once reaped, /proc forgets it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls every 10 ms for up to 10 s; an unreaped zombie keeps its /proc entry, so the entry
    // vanishing shows it was reaped.
    while (access(("/proc/" + std::to_string(pid)).c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_NE(access(("/proc/" + std::to_string(pid)).c_str(), F_OK), 0);
}

TEST(OutputPipe, ReadsExactlyWhatItHoldsInBoundedChunks)
{
    OutputPipe pipe;
    ASSERT_TRUE(pipe.Valid());
    const std::string written(5000, 'x');
    // 5000 bytes fit in the pipe's buffer, so this write finishes with no reader.
    ASSERT_EQ(write(pipe.WriteFd(), written.data(), written.size()), 5000);
    std::string read;
    // One call drains all 5000 bytes in 2400-byte chunks; the empty reads that follow leave the
    // string as it was.
    pipe.ReadAvailable(read, 2400);
    EXPECT_EQ(read, written);
    pipe.ReadAvailable(read, 2400); // empty pipe, writer still open: returns at once
    pipe.CloseWriteEnd();
    pipe.ReadAvailable(read, 2400); // no writer left: counts as empty
    EXPECT_EQ(read, written);
}

TEST(ChildProcess, ReadsTheGivenInputAndCanLeadASessionOfItsOwn)
{
    int input[2];
    // Both ends are close-on-exec, so the child can only get `input[0]` through `inputFd`; closing
    // the write end after writing lets `read` end at the line.
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(write(input[1], "secret\n", 7), 7);
    close(input[1]);
    OutputPipe output;
    SpawnRequest request{
        {"sh", "-c", "read line; echo \"$line\"; cut -d' ' -f6 /proc/$$/stat; echo $$"}, {}, output.WriteFd()};
    request.inputFd = input[0];
    request.newSession = true;
    ProcessHandle child = SpawnProcess(request);
    // Our copies of both child-side ends are closed so the child holds the only ones.
    close(input[0]);
    output.CloseWriteEnd();
    ASSERT_TRUE(child.Valid());
    EXPECT_EQ(child.Wait(), 0u);
    std::string text;
    output.ReadAvailable(text, 2400);
    std::istringstream lines(text);
    std::string line, session, pid;
    std::getline(lines, line);
    lines >> session >> pid;
    EXPECT_EQ(line, "secret");
    EXPECT_EQ(session, pid); // a session leader
    // The child's session differs from ours, so it left our session rather than just leading a new
    // process group.
    EXPECT_NE(session, std::to_string(getsid(0)));
}
