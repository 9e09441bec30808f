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
    KeyRoutingTest() { TRemoteTestAccess::Connect(remote, 100, 200); }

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
        for (const std::string &m : TRemoteTestAccess::TakeMessages(remote))
            all += m + "|";
        return all;
    }
};

TEST_F(KeyRoutingTest, CommittedTextReachesThePhoneWhileMirroring)
{
    form.SwitchTab("");
    ASSERT_TRUE(CommitText(form.RemoteCanvas, QStringLiteral("\u00e9")));
    // Text the key tables cannot type goes as UTF-8 text.
    EXPECT_NE(Sent().find("C3 A9"), std::string::npos);
}

TEST_F(KeyRoutingTest, KeysTakeTheirUsualWayWhileThePhoneTakesNoInput)
{
    form.SwitchTab("select");
    EXPECT_FALSE(CommitText(form.SelectComboBox, QStringLiteral("x")));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(form.SelectBtn, &tab);
    EXPECT_EQ(Sent(), "");

    // The same key on the mirroring page goes to the phone, from any control.
    form.SwitchTab("");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(form.SettingsBtn, &press);
    EXPECT_EQ(Sent(), "00 00 00 00 00 3D 00 00 00 00 00 00 00 00|");
}

} // namespace
} // namespace pivrel
