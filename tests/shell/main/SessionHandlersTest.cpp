// What the window does when the session reports itself connected or ended,
// asks for a narrower window, and when the keep-alive job comes round.
#include "tests/session/support/RemoteTestAccess.h"
#include "tests/shell/main/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace pivrel {
namespace {

using nlohmann::json;
using test::FakeAdb;
using test::MainWindowFixture;
using test::WaitUntil;

class SessionHandlersTest : public testing::Test, public MainWindowFixture {
protected:
    // Any serial gets the given manufacturer text with its line ending kept, so the window must
    // trim it; "OPPO\r\n" still has to count as Oppo.
    void ScriptManufacturer(const std::string &manufacturer)
    {
        remote.SetSerial("SIM123");
        adb.SetScenario(
            {{"rules", json::array({FakeAdb::Rule({"-s", "*", "shell", "getprop", "ro.product.manufacturer"},
                                                  json::array({FakeAdb::Reply(manufacturer)}))})}});
    }
};

TEST_F(SessionHandlersTest, UsbSessionWithoutAddressOffersNoNetworkSwitchAndEndsOnTheWaitingPage)
{
    ScriptManufacturer("samsung\n");
    form.SwitchTab("connecting");
    // An empty address means no network link, so neither network button shows and only the
    // not-found label does.
    form.Connected("Phone One", "");
    EXPECT_TRUE(OwnVisible(form.Controls().RemotePanel));
    EXPECT_TRUE(devices.Connected());
    EXPECT_EQ(form.Controls().MasterBtn->text(), QStringLiteral("Phone One"));
    EXPECT_FALSE(OwnVisible(form.Controls().EnableWiFiBtn));
    EXPECT_FALSE(OwnVisible(form.Controls().DisableWiFiBtn));
    EXPECT_TRUE(OwnVisible(form.Controls().WiFiNotFoundLabel));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(adb.WaitForCall("shell getprop ro.product.manufacturer"));
    EXPECT_TRUE(adb.WaitForCall("devices -l")); // the network-device list

    // After the end, the button text clears but the phone name is kept, and the samsung answer
    // never set the Oppo flag.
    form.Disconnected(TDisconnectType::E_Accept);
    EXPECT_TRUE(OwnVisible(form.Controls().WaitPanel));
    EXPECT_FALSE(OwnVisible(form.Controls().RemotePanel));
    EXPECT_FALSE(devices.Connected());
    EXPECT_TRUE(form.Controls().MasterBtn->text().isEmpty());
    EXPECT_EQ(form.PhoneName(), "Phone One");
    EXPECT_FALSE(form.IsOppoDevice());
}

TEST_F(SessionHandlersTest, TrimSetsTheClientWidthOnly)
{
    const int height = form.height();
    // 271.38 gives 311 and 272.5 gives 312, one pixel apart, so the half does not round up past
    // 312. The height read before must stay the same.
    form.TrimScreen(271.38f);
    EXPECT_EQ(form.width(), 311);
    form.TrimScreen(272.5f);
    EXPECT_EQ(form.width(), 312);
    EXPECT_EQ(form.height(), height);
}

TEST_F(SessionHandlersTest, KeepAliveRunsOnlyForAnOppoPhoneThatTakesInput)
{
    ScriptManufacturer("OPPO\r\n");
    RemoteTestAccess::Connect(remote, 100, 200);
    form.Connected("Oppo Phone", "192.168.1.23");
    // The manufacturer check finishes in the background, so the Oppo flag is awaited before the
    // keep-alive steps.
    ASSERT_TRUE(WaitUntil([&] { return form.IsOppoDevice(); }));

    struct Step {
        const char *page; // where the window is when the job runs
        bool sessionUp;
        bool runs;
    };
    // Steps run in order and the last one leaves the session down. The job may run only on the
    // mirroring page while the session is up.
    const Step steps[] = {{"", true, true}, {"select", true, false}, {"", false, false}};
    for (const Step &step : steps) {
        form.SwitchTab(step.page);
        if (!step.sessionUp)
            RemoteTestAccess::Disconnect(remote);
        const std::size_t before = adb.CallLines().size();
        form.KeepAliveJob(); // runs its command to the end before it returns
        const auto lines = adb.CallLines();
        // It counts as run only if a new line appeared and the newest line is the locale query.
        const bool ran =
            lines.size() > before && lines.back().find("shell getprop ro.product.locale") != std::string::npos;
        EXPECT_EQ(ran, step.runs) << "page \"" << step.page << "\", session up " << step.sessionUp;
    }
}

} // namespace
} // namespace pivrel
