// What the start-up says to others: a later client's message reaching the
// window, and the notification of an autostart.
#include "shell/main/StartupMessages.h"
#include "shell/hook/WinMessage.h"

#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <vector>

namespace pivrel {
namespace {

// A window stand-in that records the messages it handles and answers 5.
class RecordingWindow : public QObject {
public:
    // Message numbers in the order the window handled them.
    std::vector<std::uint32_t> Messages;

protected:
    // Only window-message events are recorded; any other event goes to QObject's own handling.
    bool event(QEvent *event) override
    {
        if (event->type() != WinMessageEvent::EventType())
            return QObject::event(event);
        auto *message = static_cast<WinMessageEvent *>(event);
        Messages.push_back(message->Message().Msg);
        // The handler's answer must be this result, so a message that passes gives 5 and a blocked
        // one gives 0.
        message->Message().Result = 5;
        return true;
    }
};

TEST(InstanceMessageHandler, OnlyTheShowAndQuitMessagesReachTheWindow)
{
    struct Case {
        std::uint32_t msg;
        bool passed;
    };
    // Besides show and quit, the cases cover the tray callback, zero, system and touch messages,
    // and two other numbers up to the 32-bit maximum; none of those may reach the window.
    const Case cases[] = {
        {WM_SHOW_CLIENT, true}, {WM_QUIT_CLIENT, true}, {WM_TRAY_CALLBACK, false}, {0, false}, {WM_SYSCOMMAND, false},
        {WM_TOUCH, false},      {0x404, false},         {0xFFFFFFFF, false},
    };
    for (const Case &c : cases) {
        RecordingWindow window;
        // A fresh window per case keeps one case's messages out of the next.
        const std::intptr_t answer = InstanceMessageHandler(&window)(c.msg);
        EXPECT_EQ(window.Messages, c.passed ? std::vector<std::uint32_t>{c.msg} : std::vector<std::uint32_t>{})
            << c.msg;
        EXPECT_EQ(answer, c.passed ? 5 : 0) << c.msg;
    }
}

TEST(InstanceMessageHandler, AWindowThatIsGoneIsNotReached)
{
    auto window = std::make_unique<RecordingWindow>();
    const auto handler = InstanceMessageHandler(window.get());
    // The handler outlives its window, so once the window is destroyed a call must answer 0 and
    // reach nothing.
    window.reset();
    EXPECT_EQ(handler(WM_SHOW_CLIENT), 0);
}

TEST(ReadyNotification, IsTheFreedesktopNotifyCallWithTheClientsTitleAndText)
{
    // The test checks only the built message; nothing here sends it.
    const QDBusMessage call = NotificationCall(ReadyNotification());
    EXPECT_EQ(call.type(), QDBusMessage::MethodCallMessage);
    EXPECT_EQ(call.service(), QStringLiteral("org.freedesktop.Notifications"));
    EXPECT_EQ(call.path(), QStringLiteral("/org/freedesktop/Notifications"));
    EXPECT_EQ(call.interface(), QStringLiteral("org.freedesktop.Notifications"));
    EXPECT_EQ(call.member(), QStringLiteral("Notify"));
    const QList<QVariant> args = call.arguments();
    // Index 1 is checked for its unsigned type and index 7 for a signed -1, following the Notify
    // signature; indexes 2 and 6 are left unchecked.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("Pivrel"));
    EXPECT_EQ(args[1].typeId(), QMetaType::UInt);
    EXPECT_EQ(args[3].toString(), QStringLiteral("Pivrel"));
    EXPECT_EQ(args[4].toString(), QStringLiteral("Ready to connect"));
    EXPECT_EQ(args[5].toStringList(), QStringList());
    EXPECT_EQ(args[7].typeId(), QMetaType::Int);
    EXPECT_EQ(args[7].toInt(), -1);
}

} // namespace
} // namespace pivrel
