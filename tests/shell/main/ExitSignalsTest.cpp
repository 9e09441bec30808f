// The real program mirroring through the scripted adb and the forward tunnel:
// a logout (SIGTERM), Ctrl+C (SIGINT) or a closed terminal (SIGHUP) ends it
// by its own exit path. The session is stopped, the tunnel removed, the
// device-side launch ended and the settings saved, and the exit code is 0.
// Its exit ends the adb it started, and the user's own adb work only when the
// adb is the program folder's.
#include "platform/net/TcpConnection.h"
#include "tests/fakes/FakeAdb.h"
#include "tests/platform/ProcessCommandLines.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/platform/instance/TempRuntimeDir.h"
#include "tests/shell/main/ClientEnvironment.h"
#include "tests/shell/main/ForwardedPhone.h"

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace pivrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeAdb;

constexpr std::uint16_t kTunnelPort = 27183;

// Polls a condition that another process changes, up to the bound.
bool WaitUntil(const std::function<bool()> &done, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// True while some process's command line holds the text.
bool ProcessWithArgument(const std::string &text)
{
    return std::ranges::any_of(test::ProcessCommandLines(),
                               [&text](const std::string &line) { return line.find(text) != std::string::npos; });
}

// True once the process has a handler of its own for SIGTERM (its status lists caught signals as a hex mask).
bool CatchesSigterm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1U;
    return false;
}

bool SomethingListensOn(std::uint16_t port)
{
    const std::shared_ptr<TcpConnection> probe = TcpConnection::Create();
    return probe && probe->Connect(port);
}

struct SignalCase {
    const char *name;
    int signal;
};

class ExitSignals : public testing::TestWithParam<SignalCase> {
protected:
    ExitSignals()
    {
        folder_ = home_.Root() + "/program/";
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(PIVREL_CLIENT, folder_ + "Pivrel");
        // A copy, not a link: the exit ends the adb of the program folder by its path, and must
        // not reach the stand-ins that other tests run at the same time.
        std::filesystem::copy_file(FakeAdb::Program(), folder_ + "adb");
        serverLog_ = adb_.Folder() + "server.jsonl";
        adb_.SetScenario(test::ForwardedPhoneScenario(serverLog_));
    }
    ~ExitSignals() override
    {
        if (client_.state() != QProcess::NotRunning) {
            client_.kill();
            client_.waitForFinished(10000);
        }
    }

    void Start()
    {
        QProcessEnvironment env = test::ClientEnvironment(home_, runtime_, folder_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client_.setProcessEnvironment(env);
        client_.setProcessChannelMode(QProcess::ForwardedChannels);
        client_.start(QString::fromStdString(folder_ + "Pivrel"), {});
        ASSERT_TRUE(client_.waitForStarted(10000));
    }

    std::size_t CallsWith(const std::string &text) const
    {
        std::size_t count = 0;
        for (const std::string &line : adb_.CallLines())
            count += line.find(text) != std::string::npos;
        return count;
    }

    test::TempConfigHome home_;
    test::TempRuntimeDir runtime_;
    FakeAdb adb_;
    std::string folder_;
    std::string serverLog_;
    QProcess client_;
};

TEST_P(ExitSignals, EndTheClientByItsOwnExitPathLeavingNothingBehind)
{
    Start();
    // The client asks for the manufacturer once the session has connected.
    ASSERT_TRUE(adb_.WaitForCall("shell getprop ro.product.manufacturer", 60s));
    ASSERT_TRUE(WaitUntil([&] { return ProcessWithArgument(serverLog_); }, 30s));
    const std::size_t removalsBefore = CallsWith("forward --remove tcp:27183");

    ASSERT_EQ(kill(static_cast<pid_t>(client_.processId()), GetParam().signal), 0);
    ASSERT_TRUE(client_.waitForFinished(30000));
    EXPECT_EQ(client_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client_.exitCode(), 0);

    EXPECT_EQ(CallsWith("forward --remove tcp:27183"), removalsBefore + 1) << "the teardown removes the tunnel";
    EXPECT_TRUE(WaitUntil([&] { return !ProcessWithArgument(serverLog_); }, 30s)) << "the launch still runs";
    EXPECT_TRUE(WaitUntil([] { return !SomethingListensOn(kTunnelPort); }, 30s)) << "the tunnel still listens";
    EXPECT_TRUE(test::TempConfigHome::Read(home_.SettingsFolder() + "settings.cfg").has_value());
}

INSTANTIATE_TEST_SUITE_P(Logout, ExitSignals,
                         testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"Interrupt", SIGINT},
                                         SignalCase{"HangUp", SIGHUP}),
                         [](const auto &p) { return std::string(p.param.name); });

struct AdbPlaceCase {
    const char *name;
    bool inProgramFolder; // else found on PATH, as Debian's /usr/bin/adb is
};

// The user runs adb work of their own (a logcat in a terminal) from the same
// adb file the client uses. The client's exit ends the adb server its own
// command started; the user's logcat ends only when the adb is the program
// folder's, which is the client's own.
class ExitAdb : public testing::TestWithParam<AdbPlaceCase> {
protected:
    ExitAdb()
    {
        folder_ = home_.Root() + "/program/";
        const std::string adbFolder = GetParam().inProgramFolder ? folder_ : home_.Root() + "/system-bin/";
        std::filesystem::create_directories(folder_);
        std::filesystem::create_directories(adbFolder);
        std::filesystem::copy_file(PIVREL_CLIENT, folder_ + "Pivrel");
        // A copy, not a link: an exit that ends the file's every process must not reach other tests' stand-ins.
        adbPath_ = adbFolder + "adb";
        std::filesystem::copy_file(FakeAdb::Program(), adbPath_);
        json startsServer = FakeAdb::Reply("List of devices attached\n");
        startsServer["exec"] = {"/bin/sh", "-c", "\"$0\" fork-server server </dev/null >/dev/null 2>&1 &", adbPath_};
        json serves = FakeAdb::Reply("");
        serves["sleep"] = 300;
        adb_.SetScenario({{"rules", json::array({
                                        FakeAdb::Rule({"devices", "-l"},
                                                      {startsServer, FakeAdb::Reply("List of devices attached\n")}),
                                        FakeAdb::Rule({"fork-server", "..."}, serves),
                                        FakeAdb::Rule({"logcat"}, serves),
                                    })}});
    }
    ~ExitAdb() override
    {
        for (QProcess *process : {&client_, &logcat_})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env =
            test::ClientEnvironment(home_, runtime_, std::filesystem::path(adbPath_).parent_path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    bool ServerRuns() const { return ProcessWithArgument(adbPath_ + '\0' + "fork-server"); }

    test::TempConfigHome home_;
    test::TempRuntimeDir runtime_;
    FakeAdb adb_;
    std::string folder_;
    std::string adbPath_;
    QProcess client_;
    QProcess logcat_;
};

TEST_P(ExitAdb, EndsTheServerTheClientStartedAndTheUsersAdbOnlyInTheProgramFolder)
{
    logcat_.setProcessEnvironment(Environment());
    logcat_.start(QString::fromStdString(adbPath_), {QStringLiteral("logcat")});
    ASSERT_TRUE(logcat_.waitForStarted(10000));
    client_.setProcessEnvironment(Environment());
    client_.setProcessChannelMode(QProcess::ForwardedChannels);
    client_.start(QString::fromStdString(folder_ + "Pivrel"), {});
    ASSERT_TRUE(client_.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return ServerRuns(); }, 60s)) << "the client's adb started no server";
    // Its adb may start before the client has taken over SIGTERM (slow under the sanitizers).
    ASSERT_TRUE(WaitUntil([&] { return CatchesSigterm(static_cast<pid_t>(client_.processId())); }, 60s));

    ASSERT_EQ(kill(static_cast<pid_t>(client_.processId()), SIGTERM), 0);
    ASSERT_TRUE(client_.waitForFinished(30000));
    EXPECT_EQ(client_.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return !ServerRuns(); }, 30s)) << "the client's adb server still runs";
    if (GetParam().inProgramFolder)
        EXPECT_TRUE(logcat_.waitForFinished(30000)) << "the program folder's adb is the client's own";
    else
        EXPECT_FALSE(logcat_.waitForFinished(1000)) << "the user's own adb work was ended";
}

INSTANTIATE_TEST_SUITE_P(Places, ExitAdb,
                         testing::Values(AdbPlaceCase{"ProgramFolder", true}, AdbPlaceCase{"OnThePath", false}),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
} // namespace pivrel
