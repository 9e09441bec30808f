#include "platform/process/ProcessKill.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/OutputPipe.h"
#include "platform/process/StartMark.h"
#include "tests/platform/ProcessCommandLines.h"
#include "tests/platform/process/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

using namespace pivrel;
using pivrel::test::TempFolder;
namespace fs = std::filesystem;

namespace {

// Set in the environment of a copy of this test program that checks it survives.
constexpr char kSelfProbe[] = "PIVREL_KILL_SELF_PROBE";

std::string OwnProgram() { return fs::read_symlink("/proc/self/exe").string(); }

} // namespace

// Copies of one program under names no other process on the machine has:
// two files of the same name in different folders, and one whose name only
// starts with that name.
class ProcessKill : public testing::Test {
protected:
    void SetUp() override
    {
        name_ = "pivrel-kill-" + std::to_string(getpid());
        fs::copy_file("/bin/sleep", first_ / name_);
        fs::copy_file("/bin/sleep", second_ / name_);
        fs::copy_file("/bin/sleep", first_ / (name_ + "x"));
    }
    void TearDown() override
    {
        for (ProcessHandle &process : started_) {
            process.Terminate();
            process.Wait();
        }
    }
    ProcessHandle &Start(const std::string &program) { return Start(std::vector<std::string>{program, "30"}); }
    ProcessHandle &Start(std::vector<std::string> argv)
    {
        started_.push_back(SpawnProcess({std::move(argv)}));
        EXPECT_TRUE(started_.back().Valid());
        return started_.back();
    }
    static bool Killed(ProcessHandle &process)
    {
        return process.WaitFor(10000) && process.ExitCode() == 128u + SIGKILL;
    }
    static bool Running(ProcessHandle &process) { return !process.WaitFor(0); }

    TempFolder first_, second_;
    std::string name_;
    std::deque<ProcessHandle> started_;
};

TEST_F(ProcessKill, ByPathEndsOnlyProcessesOfThatFile)
{
    ProcessHandle &target = Start(first_ / name_);
    ProcessHandle &sameName = Start(second_ / name_);
    ProcessHandle &longerName = Start(first_ / (name_ + "x"));
    KillProcessesByProgramPath(first_ / name_);
    EXPECT_TRUE(Killed(target));
    EXPECT_TRUE(Running(sameName));
    EXPECT_TRUE(Running(longerName));
}

// How many processes run with exactly this command line.
long RunsOf(const std::vector<std::string> &argv)
{
    std::string line;
    for (const std::string &word : argv)
        line += word + '\0';
    return std::ranges::count(test::ProcessCommandLines(), line);
}

bool WaitUntil(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

TEST_F(ProcessKill, StartedByPathEndsWhatWeStartedAndLeavesTheUsersOtherRuns)
{
    const std::string program = first_ / name_;
    const std::string markName = StartMarkEntry().substr(0, StartMarkEntry().find('=') + 1);
    ProcessHandle &ours = Start(program);
    // Started by a child of ours that has ended, as an adb command leaves its server.
    const std::vector<std::string> orphan{program, "31"};
    ProcessHandle &parent = Start({"/bin/sh", "-c", "\"$0\" 31 </dev/null >/dev/null 2>&1 &", program});
    ASSERT_TRUE(parent.WaitFor(10000));
    ASSERT_TRUE(WaitUntil([&] { return RunsOf(orphan) == 1; }));
    // Runs of the same file that the user (no mark) or another client (its own mark) started.
    ProcessHandle &users = Start({"/usr/bin/env", "-u", markName.substr(0, markName.size() - 1), program, "30"});
    ProcessHandle &otherClients = Start({"/usr/bin/env", markName + "another-client", program, "30"});
    ASSERT_TRUE(WaitUntil([&] { return RunsOf({program, "30"}) == 3; })); // env has run the program

    KillStartedProcessesByProgramPath(program);
    EXPECT_TRUE(Killed(ours));
    EXPECT_TRUE(WaitUntil([&] { return RunsOf(orphan) == 0; }));
    EXPECT_TRUE(Running(users));
    EXPECT_TRUE(Running(otherClients));
}

TEST_F(ProcessKill, ByPathComparesCanonicalPaths)
{
    ProcessHandle &target = Start(first_ / name_);
    fs::create_symlink(first_ / name_, second_ / "link");
    KillProcessesByProgramPath(second_.Path() + "/../" + fs::path(second_.Path()).filename().string() + "/link");
    EXPECT_TRUE(Killed(target));
}

TEST_F(ProcessKill, ByNameEndsExactNamesWhereverTheFileLies)
{
    ProcessHandle &first = Start(first_ / name_);
    ProcessHandle &second = Start(second_ / name_);
    ProcessHandle &longerName = Start(first_ / (name_ + "x"));
    KillProcessesByProgramName(name_.substr(0, name_.size() - 1)); // a prefix is not the name
    KillProcessesByProgramName(first_ / name_);                    // a path is not a name
    EXPECT_TRUE(Running(first));
    KillProcessesByProgramName(name_);
    EXPECT_TRUE(Killed(first));
    EXPECT_TRUE(Killed(second));
    EXPECT_TRUE(Running(longerName));
}

TEST_F(ProcessKill, NeverEndsTheCallingProcess)
{
    // A private copy of this program asks to kill itself by path and by name;
    // killing the shared test program by name could hit parallel test runs.
    const std::string copy = first_ / name_ + "-self";
    fs::copy_file(OwnProgram(), copy);
    fs::permissions(copy, fs::perms::owner_all);
    setenv(kSelfProbe, "1", 1);
    OutputPipe pipe;
    ProcessHandle probe =
        SpawnProcess({{copy, "--gtest_filter=ProcessKillProbe.SurvivesKillingItself"}, {}, pipe.WriteFd(), false});
    pipe.CloseWriteEnd();
    unsetenv(kSelfProbe);
    ASSERT_TRUE(probe.Valid());
    std::string output;
    while (!probe.WaitFor(100))
        pipe.ReadAvailable(output, 2400);
    pipe.ReadAvailable(output, 2400);
    EXPECT_EQ(probe.ExitCode(), 0u) << output;
    EXPECT_NE(output.find("survived"), std::string::npos) << output;
}

TEST(ProcessKillProbe, SurvivesKillingItself)
{
    if (!std::getenv(kSelfProbe))
        GTEST_SKIP() << "runs only inside ProcessKill.NeverEndsTheCallingProcess";
    KillProcessesByProgramPath(OwnProgram());
    KillProcessesByProgramName(fs::path(OwnProgram()).filename().string());
    std::printf("survived\n");
}
