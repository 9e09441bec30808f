#include "platform/process/ProcessKill.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/OutputPipe.h"
#include "tests/platform/process/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>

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
    ProcessHandle &Start(const std::string &program)
    {
        started_.push_back(SpawnProcess({{program, "30"}}));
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
