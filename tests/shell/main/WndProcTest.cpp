// The main window's messages: touches on the picture go to the phone.
#include "tests/session/support/RemoteTestAccess.h"
#include "tests/shell/main/MainWindowFixture.h"

#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pivrel {
namespace {

class WndProcTest : public testing::Test, public test::MainWindowFixture {};

TEST_F(WndProcTest, TouchOnThePictureReachesThePhoneAndOtherTouchesPassOn)
{
    RemoteTestAccess::Connect(remote, 100, 200);
    form.InstallMessageHook();
    form.SwitchTab("");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());

    const QPoint centre = form.Controls().RemoteCanvas->mapTo(&form, form.Controls().RemoteCanvas->rect().center());
    QTest::touchEvent(&form, device.get()).press(3, centre);
    QTest::touchEvent(&form, device.get()).release(3, centre);
    const std::vector<std::string> sent = RemoteTestAccess::TakeMessages(remote);
    ASSERT_EQ(sent.size(), 2u);
    // Inject touch event: type 2, the action (down 0, up 1) and the contact's own id, not the mouse's.
    EXPECT_EQ(sent[0].substr(0, 29), "02 00 00 00 00 00 00 00 00 03");
    EXPECT_EQ(sent[1].substr(0, 29), "02 01 00 00 00 00 00 00 00 03");

    // On the side pane the touch is not the phone's.
    const QPoint side = form.Controls().SettingsBtn->mapTo(&form, form.Controls().SettingsBtn->rect().center());
    QTest::touchEvent(&form, device.get()).press(4, side);
    QTest::touchEvent(&form, device.get()).release(4, side);
    EXPECT_TRUE(RemoteTestAccess::TakeMessages(remote).empty());
}

} // namespace
} // namespace pivrel
