// Keys and input-method text of the main window: to the phone while it takes
// input, whichever control has the focus; the usual way otherwise.
#include "tests/session/support/RemoteTestAccess.h"
#include "tests/shell/main/MainWindowFixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivrel {
namespace {

class KeyRoutingTest : public testing::Test, public test::MainWindowFixture {
protected:
    KeyRoutingTest() { RemoteTestAccess::Connect(remote, 100, 200); }

    // Sends a committed text to a control and reports whether the window took it.
    bool CommitText(QWidget *target, const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        event.setAccepted(false);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    std::string Sent()
    {
        std::string all;
        for (const std::string &m : RemoteTestAccess::TakeMessages(remote))
            all += m + "|";
        return all;
    }
};

TEST_F(KeyRoutingTest, CommittedTextReachesThePhoneWhileMirroring)
{
    form.SwitchTab("");
    ASSERT_TRUE(CommitText(form.Controls().RemoteCanvas, QStringLiteral("\u00e9")));
    // Text the key tables cannot type goes as UTF-8 text.
    EXPECT_NE(Sent().find("C3 A9"), std::string::npos);
}

TEST_F(KeyRoutingTest, KeysTakeTheirUsualWayWhileThePhoneTakesNoInput)
{
    form.SwitchTab("select");
    EXPECT_FALSE(CommitText(form.Controls().SelectComboBox, QStringLiteral("x")));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(form.Controls().SelectBtn, &tab);
    EXPECT_EQ(Sent(), "");

    // The same key on the mirroring page goes to the phone, from any control.
    form.SwitchTab("");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(form.Controls().SettingsBtn, &press);
    EXPECT_EQ(Sent(), "00 00 00 00 00 3D 00 00 00 00 00 00 00 00|");
}

// A key event as the window system gives it, with the physical key's scan code.
void SendKey(QWidget *target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 scanCode,
             const QString &text = {})
{
    QKeyEvent event(type, key, modifiers, scanCode, 0, 0, text);
    QApplication::sendEvent(target, &event);
}

// Android key messages: type, action, key code, repeat and meta state.
std::string KeyMessage(bool down, const char *code, const char *meta = "00 00 00 00")
{
    return std::string("00 ") + (down ? "00" : "01") + " 00 00 00 " + code + " 00 00 00 00 " + meta + "|";
}

TEST_F(KeyRoutingTest, AReleaseSendsWhatItsPressSentWhateverTheLayoutMakesOfIt)
{
    form.SwitchTab("");
    QWidget *target = form.Controls().RemoteCanvas;
    constexpr quint32 kShiftScan = 50, kSevenScan = 16, kZeroScan = 19;
    // German layout: Shift+7 is "/", and with Shift let go first the release comes as 7.
    SendKey(target, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, kShiftScan);
    SendKey(target, QEvent::KeyPress, Qt::Key_Slash, Qt::ShiftModifier, kSevenScan, QStringLiteral("/"));
    SendKey(target, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, kShiftScan);
    SendKey(target, QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, kSevenScan, QStringLiteral("7"));
    EXPECT_EQ(Sent(), KeyMessage(true, "4C") + KeyMessage(false, "4C"));

    // Shift+0 is "=": the phone gets EQUALS without Shift, which types "=", not "+".
    SendKey(target, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, kShiftScan);
    SendKey(target, QEvent::KeyPress, Qt::Key_Equal, Qt::ShiftModifier, kZeroScan, QStringLiteral("="));
    SendKey(target, QEvent::KeyPress, Qt::Key_Equal, Qt::ShiftModifier, kZeroScan, QStringLiteral("="));
    SendKey(target, QEvent::KeyRelease, Qt::Key_Equal, Qt::ShiftModifier, kZeroScan, QStringLiteral("="));
    SendKey(target, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, kShiftScan);
    EXPECT_EQ(Sent(), KeyMessage(true, "46") + KeyMessage(true, "46") + KeyMessage(false, "46"));

    // A letter keeps its Shift, on the press and on the release.
    SendKey(target, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, kShiftScan);
    SendKey(target, QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 38, QStringLiteral("A"));
    SendKey(target, QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, 38, QStringLiteral("A"));
    SendKey(target, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, kShiftScan);
    EXPECT_EQ(Sent(), KeyMessage(true, "1D", "00 00 00 41") + KeyMessage(false, "1D", "00 00 00 41"));
}

TEST_F(KeyRoutingTest, ALostFocusReleasesTheKeysStillHeld)
{
    form.SwitchTab("");
    SendKey(form.Controls().RemoteCanvas, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 37);
    SendKey(form.Controls().RemoteCanvas, QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, 38);
    EXPECT_EQ(Sent(), KeyMessage(true, "1D", "00 00 30 00"));
    ASSERT_FALSE(form.isActiveWindow());
    QEvent deactivated(QEvent::ActivationChange);
    QApplication::sendEvent(&form, &deactivated);
    // The key goes up as it went down; Ctrl, which the phone never got, sends nothing.
    EXPECT_EQ(Sent(), KeyMessage(false, "1D", "00 00 30 00"));
    QApplication::sendEvent(&form, &deactivated);
    EXPECT_EQ(Sent(), "");
}

} // namespace
} // namespace pivrel
