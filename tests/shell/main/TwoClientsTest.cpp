// The real program started twice for one user: the later one leaves at once
// with exit code 0, the first keeps running until it is asked to quit.
#include "platform/instance/InstanceGuard.h"
#include "shell/hook/WinMessage.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/platform/instance/TempRuntimeDir.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

namespace pivrel {
namespace {

using namespace std::chrono_literals;

class TwoClientsTest : public testing::Test {
protected:
    TwoClientsTest()
    {
        // An empty program folder: no adb beside the client, none on the path.
        folder_ = home_.Root() + "/program/";
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(PIVREL_CLIENT, folder_ + "Pivrel");
    }
    ~TwoClientsTest() override
    {
        for (QProcess *client : {&first_, &second_}) {
            if (client->state() != QProcess::NotRunning) {
                client->kill();
                client->waitForFinished(5000);
            }
        }
    }

    void Start(QProcess &client)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home_.Root() + "/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home_.ConfigHome()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime_.Folder()));
        env.insert(QStringLiteral("PATH"), QString::fromStdString(folder_));
        for (const char *sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char *value = std::getenv(sanitizer))
                env.insert(QString::fromUtf8(sanitizer), QString::fromUtf8(value));
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        client.start(QString::fromStdString(folder_ + "Pivrel"), {});
        ASSERT_TRUE(client.waitForStarted(5000));
    }

    // True once the running client answers on its socket, within 20 s.
    bool WaitUntilAnswering()
    {
        const std::string socket = runtime_.Folder() + "Pivrel.instance";
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && first_.state() == QProcess::Running) {
            if (std::filesystem::exists(socket))
                return true;
            first_.waitForFinished(50);
        }
        return false;
    }

    test::TempConfigHome home_;
    test::TempRuntimeDir runtime_;
    std::string folder_;
    QProcess first_;
    QProcess second_;
};

TEST_F(TwoClientsTest, TheLaterClientLeavesAtOnceAndTheFirstQuitsWhenAsked)
{
    Start(first_);
    ASSERT_TRUE(WaitUntilAnswering());

    QElapsedTimer elapsed;
    elapsed.start();
    Start(second_);
    ASSERT_TRUE(second_.waitForFinished(10000));
    EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.exitCode(), 0);
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_FALSE(first_.waitForFinished(300));
    EXPECT_EQ(first_.state(), QProcess::Running);

    TInstanceGuard uninstaller;
    ASSERT_TRUE(uninstaller.Exists("Pivrel"));
    // The client ends at once, so no answer is expected.
    static_cast<void>(uninstaller.Notify(WM_QUIT_CLIENT, 5s));
    ASSERT_TRUE(first_.waitForFinished(5000));
    EXPECT_EQ(first_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first_.exitCode(), 0);
}

} // namespace
} // namespace pivrel
