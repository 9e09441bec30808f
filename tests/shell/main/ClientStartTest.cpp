// The client's start: its command line, the first page, the settings it
// reads and the first detection.
#include "shell/main/Client.h"
#include "shell/ui/FloatForm.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/shell/main/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pivrel {
namespace {

using test::WaitUntil;

TEST(ClientStart, OnlyAFirstArgumentOfExactlyBootIsAnAutostart)
{
    struct Case {
        std::vector<const char *> argv;
        bool boot;
    };
    // The cases show the rule: only the first argument after the program name is looked at, and it
    // must be exactly "boot". So {"Pivrel", "boot", "x"} is an autostart, while "Boot", "-boot",
    // "boot " with a trailing space, or "boot" in second place are not.
    const Case cases[] = {
        {{"Pivrel"}, false},          {{"Pivrel", "boot"}, true},   {{"Pivrel", "boot", "x"}, true},
        {{"Pivrel", "Boot"}, false},  {{"Pivrel", "-boot"}, false}, {{"Pivrel", "x", "boot"}, false},
        {{"Pivrel", "boot "}, false},
    };
    // The argument count comes from the vector itself, and PrintToString names the failing
    // argument list in the message.
    for (const Case &c : cases)
        EXPECT_EQ(GetBootRun(static_cast<int>(c.argv.size()), c.argv.data()), c.boot) << testing::PrintToString(c.argv);
}

class ClientStartTest : public testing::Test {
protected:
    // The program file sits in the scripted adb's folder, so the test below can expect AppPath to
    // be that folder. The 20 ms pass pause keeps each detection short enough for the tests to wait
    // for its end.
    std::unique_ptr<Client> Start(bool boot)
    {
        ClientStart start;
        start.ProgramFile = adb.Folder() + "Pivrel";
        start.BootRun = boot;
        start.PassPause = std::chrono::milliseconds(20);
        return std::make_unique<Client>(start);
    }

    // The client is a local of each test, so it is destroyed before these members. Of the two
    // members, adb is destroyed first and the configuration home last.
    test::TempConfigHome home;
    test::FakeAdb adb;
};

TEST_F(ClientStartTest, StartsOnTheWaitingPageAndLooksForAPhone)
{
    auto client = Start(false);
    MainWindow &form = client->MainForm();
    EXPECT_EQ(AppPath(), adb.Folder());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(client->FloatForm().isVisible());
    EXPECT_FALSE(client->ShouldHide());
    EXPECT_TRUE(OwnVisible(form.Controls().WaitPanel));
    EXPECT_FALSE(OwnVisible(form.Controls().ActionBtnGroup));
    EXPECT_TRUE(form.Controls().AboutSettingsInfoLabel->text().endsWith(QStringLiteral(" 1.5.1")));
    // The first detection runs "devices -l" through the scripted adb, which shows that it has
    // begun.
    EXPECT_TRUE(adb.WaitForCall("devices -l"));
    // The detection ends after its passes find nothing.
    EXPECT_TRUE(WaitUntil([&] { return !client->Devices().Scanning(); }));
    EXPECT_TRUE(OwnVisible(form.Controls().WaitPanel));
}

TEST_F(ClientStartTest, AutostartKeepsTheMainWindowHiddenAndTheSettingsDecideOnTheFloatingIcon)
{
    // The settings file is written before Start, so the client reads "showfloatingicon": false as
    // it starts up.
    test::TempConfigHome::Write(home.SettingsFolder() + "settings.cfg", R"({"general": {"showfloatingicon": false}})");
    auto client = Start(true);
    EXPECT_FALSE(client->MainForm().isVisible());
    EXPECT_TRUE(client->ShouldHide());
}

} // namespace
} // namespace pivrel
