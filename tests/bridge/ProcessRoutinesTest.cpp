/*
 * Runs real programs through RunCommand, RunArguments and StartProcess to pin down how commands
 * are found, started, limited and read. Standard output and standard error come back merged in
 * write order as decoded text together with the exit code; a command that cannot start gives empty
 * text and kNotStartedExitCode at once. Limit cases check how a command ends at a time limit, an
 * output cap or a stop request, and what output is kept. The fixture clears AppPath after each
 * test, and the RealAdb cases need an installed adb, which they run against a private server.
 */
#include "bridge/ProcessRoutines.h"
#include "bridge/CommandLine.h"
#include "bridge/DeviceList.h"
#include "tests/bridge/PrivateAdbServer.h"
#include "tests/platform/process/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <optional>

using namespace pivrel;
using pivrel::test::TempFolder;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// One timed run: the decoded text, the exit code and the wall time the call took.
struct Result {
    std::string text;
    std::uint32_t exitCode;
    Clock::duration took;
};

Result RunTimed(const std::string &cmdLine, const std::string &workDir = {})
{
    // Seeded with a value no test expects, so a call that left it unset fails the comparison.
    std::uint32_t exitCode = 0xDEAD;
    const auto start = Clock::now();
    std::string text = RunCommand(cmdLine, exitCode, workDir);
    return {std::move(text), exitCode, Clock::now() - start};
}

} // namespace

// Each test may point AppPath elsewhere; it starts and ends empty.
class ProcessRoutines : public testing::Test {
protected:
    void TearDown() override { SetAppPath({}); }
};

TEST_F(ProcessRoutines, OutputLargerThanThePipeBufferArrivesWholeAndInOrder)
{
    std::string expected;
    for (int i = 1; i <= 40000; ++i)
        expected += std::to_string(i) + "\n"; // about 230 KB, several pipe buffers
    const Result run = RunTimed("seq 1 40000");
    EXPECT_EQ(run.exitCode, 0u);
    // Sizes are compared first and the content through EXPECT_TRUE, so a failure does not print
    // two strings of about 230 KB.
    EXPECT_EQ(run.text.size(), expected.size());
    EXPECT_TRUE(run.text == expected);
}

class ReadChunks : public ProcessRoutines, public testing::WithParamInterface<int> {};

TEST_P(ReadChunks, OutputOfWholeReadSizesIsReturnedWholeAndAtOnce)
{
    // 2400 times 1, 2, 28 and 60, e.g. 28 gives 67200 bytes; each must come back whole and in
    // under 3 s.
    const int size = 2400 * GetParam();
    // tr turns the zero bytes into x, since the decoded text would end at the first zero.
    const Result run = RunTimed("sh -c \"head -c " + std::to_string(size) + " /dev/zero | tr '\\0' x\"");
    EXPECT_EQ(run.text, std::string(size, 'x'));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_LT(run.took, 3s);
}

INSTANTIATE_TEST_SUITE_P(Multiples, ReadChunks, testing::Values(1, 2, 28, 60));

TEST_F(ProcessRoutines, StandardErrorIsInterleavedInTheOrderWritten)
{
    // The four lines must arrive in the order sh wrote them across both streams, and exit 3 is
    // reported as 3.
    const Result run = RunTimed(R"(sh -c "echo out1; echo err1 >&2; echo out2; echo err2 >&2; exit 3")");
    EXPECT_EQ(run.text, "out1\nerr1\nout2\nerr2\n");
    EXPECT_EQ(run.exitCode, 3u);
}

TEST_F(ProcessRoutines, OutputIsValidTextEndingAtTheFirstZeroByte)
{
    // The octal escapes give the bytes of the expected text: the two-byte sequence is kept, \377
    // becomes the three-byte replacement, and everything from \000 on is cut off.
    EXPECT_EQ(RunTimed(R"(printf "Gr\303\274n \377!\000ignored")").text, "Gr\xC3\xBCn \xEF\xBF\xBD!");
}

TEST_F(ProcessRoutines, ProgramThatCannotStartGivesEmptyTextAtOnce)
{
    TempFolder folder;
    // A missing absolute path, a bare name found nowhere, an empty line, a blank line, and a real
    // program in a missing working folder.
    const std::pair<std::string, std::string> commands[] = {
        {"/nonexistent/adb devices -l", {}}, {"pivrel-no-such-program", {}}, {"", {}}, {"   ", {}},
        {"true", folder / "missing-folder"},
    };
    for (const auto &[cmdLine, workDir] : commands) {
        const Result run = RunTimed(cmdLine, workDir);
        EXPECT_EQ(run.text, "") << cmdLine;
        EXPECT_EQ(run.exitCode, kNotStartedExitCode) << cmdLine;
        EXPECT_LT(run.took, 500ms) << cmdLine;
    }
}

TEST_F(ProcessRoutines, BackgroundChildHoldingThePipeDoesNotHoldTheCall)
{
    // Like an adb client that starts the adb server: the server keeps the pipe.
    const Result run = RunTimed(R"(sh -c "sleep 5 & echo started; exit 4")");
    EXPECT_EQ(run.text, "started\n");
    EXPECT_EQ(run.exitCode, 4u);
    // The background sleep keeps the pipe open for 5 s, yet the call must return once sh exits, in
    // under 3 s.
    EXPECT_LT(run.took, 3s);
}

TEST_F(ProcessRoutines, ArgumentsReachTheProgramLiterally)
{
    // Quotes group words and \" gives a literal quote, but nothing is expanded or run: $(id), the
    // backticks, ; | and > reach printf as they stand.
    const Result run = RunTimed(R"(printf [%s] "a b \"c\"" ";rm -rf x" $(id) `id` "a|b>out")");
    EXPECT_EQ(run.text, R"([a b "c"][;rm -rf x][$(id)][`id`][a|b>out])");
}

TEST_F(ProcessRoutines, RunsInTheWorkingFolderAndReportsTheExitCode)
{
    TempFolder folder;
    // pwd prints the folder the command ran in; exit 7 comes back as 7.
    const Result run = RunTimed(R"(sh -c "pwd; exit 7")", folder.Path());
    EXPECT_EQ(run.text, folder.Path() + "\n");
    EXPECT_EQ(run.exitCode, 7u);
}

TEST_F(ProcessRoutines, BareProgramNameIsTakenFromAppPathFirstThenFromPath)
{
    TempFolder folder;
    folder.AddScript("adb", "#!/bin/sh\necho program-folder \"$@\"\n");
    // A bare name that is in AppPath runs from there; one that is not falls back to PATH, and once
    // AppPath is cleared PATH alone is used.
    SetAppPath(folder.Path() + "/");
    EXPECT_EQ(ProgramPath("adb"), folder / "adb");
    EXPECT_EQ(RunTimed("adb devices -l").text, "program-folder devices -l\n");
    EXPECT_EQ(RunTimed("printf on-path").text, "on-path"); // not in the program folder
    SetAppPath({});
    EXPECT_EQ(RunTimed("sh -c \"echo on-path\"").text, "on-path\n");
}

TEST_F(ProcessRoutines, SeveralCommandsRunAtOnceEachWithItsOwnOutput)
{
    std::vector<std::future<Result>> runs;
    // Each of the eight runs sleeps briefly so their lifetimes overlap; each must get only its own
    // number back.
    for (int i = 0; i < 8; ++i)
        runs.push_back(std::async(std::launch::async,
                                  [i] { return RunTimed("sh -c \"sleep 0.1; echo " + std::to_string(i) + "\""); }));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(runs[i].get().text, std::to_string(i) + "\n");
}

TEST_F(ProcessRoutines, StartProcessHandsOverAProcessTheCallerCanEnd)
{
    ProcessHandle process;
    // Returns the pid and leaves the still-running process in the caller's handle.
    const std::uint32_t pid = StartProcess("sleep 30", process, {});
    ASSERT_NE(pid, 0u);
    EXPECT_EQ(static_cast<pid_t>(pid), process.Pid());
    EXPECT_FALSE(process.WaitFor(0));
    process.Terminate();
    // A killed process reports 128 plus the signal number.
    EXPECT_EQ(process.Wait(), 128u + SIGKILL);
}

TEST_F(ProcessRoutines, StartProcessOfAMissingProgramGivesZeroAndNoHandle)
{
    ProcessHandle process;
    // A missing program gives pid 0 and leaves the handle without a process.
    EXPECT_EQ(StartProcess("/nonexistent/adb shell", process, {}), 0u);
    EXPECT_FALSE(process.Valid());
}

// Limits a caller sets: the command is ended (killed) at the first one it
// passes, and reports how it ended; a command within its limits is untouched.
struct LimitCase {
    const char *name;
    const char *cmdLine;
    std::chrono::milliseconds timeLimit;
    std::size_t outputCap;
    bool stop;
    CommandEnd end;
    std::uint32_t exitCode;
    std::size_t textSize; // of the output kept
};

void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }

class CommandLimitCases : public ProcessRoutines, public testing::WithParamInterface<LimitCase> {};

TEST_P(CommandLimitCases, EndTheCommandAtTheFirstLimitItPasses)
{
    const LimitCase &c = GetParam();
    CommandLimits limits;
    limits.timeLimit = c.timeLimit;
    limits.outputCap = c.outputCap;
    // A stopWhen that answers true ends the command as Stopped.
    if (c.stop)
        limits.stopWhen = [] { return true; };
    const auto start = Clock::now();
    // The command line is split here and run with no working folder given.
    const CommandResult result = RunArguments(SplitCommandLine(c.cmdLine), {}, limits);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.text.size(), c.textSize);
    // Every command here runs for ever unless it is ended or ends by itself at once.
    EXPECT_LT(Clock::now() - start, 30s);
}

// Exit code of a process ended by SIGKILL.
constexpr std::uint32_t kKilled = 128u + SIGKILL;

// A time limit of 0 ms means no time limit, as the cap cases show by ending on the cap rather than
// on time. exec makes sleep take over the shell's process, so the killed process is the one still
// running. The timed-out shell keeps "early\n", 6 bytes; a capped run keeps exactly the cap, and
// output of exactly the cap ends normally.
const LimitCase kLimitCases[] = {
    {"WithinEveryLimit", "printf 12345", 10s, 5, false, CommandEnd::Exited, 0, 5},
    {"TimeLimitEndsASilentCommand", "sleep 60", 300ms, kOutputCap, false, CommandEnd::TimedOut, kKilled, 0},
    // Long enough for the shell to write first, even on a busy machine.
    {"TimeLimitKeepsWhatWasWritten", "sh -c \"echo early; exec sleep 60\"", 3s, kOutputCap, false, CommandEnd::TimedOut,
     kKilled, 6},
    {"CapEndsARunawayWriter", "yes", 0ms, 100000, false, CommandEnd::OutputCapped, kKilled, 100000},
    {"CapEndsAWriterThatNeverEnds", "sh -c \"yes | head -c 5000; exec sleep 60\"", 0ms, 4000, false,
     CommandEnd::OutputCapped, kKilled, 4000},
    {"OutputOfExactlyTheCapIsWhole", "sh -c \"head -c 4000 /dev/zero | tr '\\0' x\"", 0ms, 4000, false,
     CommandEnd::Exited, 0, 4000},
    {"StopEndsTheCommand", "sleep 60", 0ms, kOutputCap, true, CommandEnd::Stopped, kKilled, 0},
    {"ProgramThatCannotStart", "/nonexistent/adb", 1s, kOutputCap, false, CommandEnd::NotStarted, kNotStartedExitCode,
     0},
};

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Limits, CommandLimitCases, testing::ValuesIn(kLimitCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(ProcessRoutines, RunCommandKeepsItsFormAndTakesTheLimitsToo)
{
    std::uint32_t exitCode = 0;
    CommandLimits limits;
    limits.timeLimit = 3s;
    // RunCommand returns what was written before the time limit and reports the kill in exitCode.
    EXPECT_EQ(RunCommand("sh -c \"printf partial; exec sleep 60\"", exitCode, {}, limits), "partial");
    EXPECT_EQ(exitCode, kKilled);
}

// The real adb tool against a private server of its own, when installed.
class RealAdb : public testing::Test {
protected:
    void SetUp() override
    {
        if (!pivrel::test::PrivateAdbServer::AdbInstalled())
            GTEST_SKIP() << "adb is not installed";
        server_.emplace();
    }
    std::optional<pivrel::test::PrivateAdbServer> server_;
};

TEST_F(RealAdb, FirstCommandStartsTheServerAndStillReturnsWithAnEmptyList)
{
    // Runs in the private server's home: the first adb call starts that server yet must return
    // with exit 0 and the heading but no phones, in under 20 s.
    const Result run = RunTimed("adb devices -l", server_->Home());
    EXPECT_EQ(run.exitCode, 0u) << run.text;
    EXPECT_NE(run.text.find("List of devices attached\n"), std::string::npos) << run.text;
    EXPECT_TRUE(ParseDeviceList(run.text).empty()) << run.text;
    EXPECT_LT(run.took, 20s);
}
