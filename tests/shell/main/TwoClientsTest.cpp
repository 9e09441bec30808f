// The real program: started twice for one user, the later one leaves at once
// with exit code 0 and the first keeps running until it is asked to quit;
// started by the autostart entry, it tells the desktop it is ready.
#include "platform/instance/InstanceGuard.h"
#include "shell/hook/WinMessage.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/platform/instance/TempRuntimeDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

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

    void Start(QProcess &client, const QStringList &arguments = {}, const QString &bus = {})
    {
        QProcessEnvironment env;
        if (!bus.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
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
        client.start(QString::fromStdString(folder_ + "Pivrel"), arguments);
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

    // Asks the running client to quit, as the uninstaller does; it must end at
    // once (within 5 s, or twice what its start cost) with exit code 0.
    void QuitFirst()
    {
        InstanceGuard uninstaller;
        ASSERT_TRUE(uninstaller.Exists("Pivrel"));
        // The client ends at once, so no answer is expected.
        static_cast<void>(uninstaller.Notify(WM_QUIT_CLIENT, 5s));
        ASSERT_TRUE(first_.waitForFinished(static_cast<int>(std::max<qint64>(5000, 2 * firstStart_))));
        EXPECT_EQ(first_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first_.exitCode(), 0);
    }

    test::TempConfigHome home_;
    test::TempRuntimeDir runtime_;
    std::string folder_;
    QProcess first_;
    QProcess second_;
    qint64 firstStart_ = 0; // ms, when measured
};

TEST_F(TwoClientsTest, TheLaterClientLeavesAtOnceAndTheFirstQuitsWhenAsked)
{
    QElapsedTimer elapsed;
    elapsed.start();
    Start(first_);
    ASSERT_TRUE(WaitUntilAnswering());
    {
        // What starting the program costs on this machine now (a busy one, or
        // a sanitizer, stretches it): up to its first answer to a message, as
        // the later client waits for one.
        InstanceGuard probe;
        ASSERT_TRUE(probe.Exists("Pivrel"));
        ASSERT_TRUE(probe.Notify(WM_SHOW_CLIENT, 60s));
        firstStart_ = elapsed.restart();
    }

    Start(second_);
    ASSERT_TRUE(second_.waitForFinished(60000));
    EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.exitCode(), 0);
    // At once: no longer than the first took to start, with a margin.
    EXPECT_LT(elapsed.elapsed(), std::max<qint64>(5000, 2 * firstStart_));
    EXPECT_FALSE(first_.waitForFinished(300));
    EXPECT_EQ(first_.state(), QProcess::Running);
    QuitFirst();
}

// Stands in for the desktop's notification service and keeps the calls it gets.
class FakeNotifications : public QDBusVirtualObject {
public:
    std::vector<QDBusMessage> Calls;
    QDBusConnection Bus{QString()};

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.Notifications"))
            return false;
        Calls.push_back(message);
        Bus.send(message.createReply(QVariant::fromValue(1U)));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }
};

TEST_F(TwoClientsTest, AnAutostartedClientSaysItIsReadyToConnect)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "no dbus-daemon for a private session bus";
    QProcess busProcess;
    busProcess.start(daemon,
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--address=unix:path=") + QString::fromStdString(runtime_.Folder() + "bus")});
    ASSERT_TRUE(busProcess.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(busProcess.readLine()).trimmed();
    FakeNotifications service;
    {
        service.Bus = QDBusConnection::connectToBus(address, QStringLiteral("fake-notifications"));
        ASSERT_TRUE(service.Bus.isConnected());
        ASSERT_TRUE(service.Bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(service.Bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));

        Start(first_, {QStringLiteral("boot")}, address);
        QDeadlineTimer deadline(20000);
        while (service.Calls.empty() && !deadline.hasExpired() && first_.state() == QProcess::Running)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(service.Calls.size(), 1u);
        const QDBusMessage &call = service.Calls.front();
        EXPECT_EQ(call.member(), QStringLiteral("Notify"));
        const QList<QVariant> args = call.arguments();
        ASSERT_EQ(args.size(), 8);
        EXPECT_EQ(args[0].toString(), QStringLiteral("Pivrel"));
        EXPECT_EQ(args[3].toString(), QStringLiteral("Pivrel"));
        EXPECT_EQ(args[4].toString(), QStringLiteral("Ready to connect"));
        QuitFirst();
    }
    service.Bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    busProcess.kill();
    busProcess.waitForFinished(5000);
}

} // namespace
} // namespace pivrel
