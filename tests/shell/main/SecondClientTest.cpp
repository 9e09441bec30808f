// A later client reaches the running one: its main window is shown, also
// after an autostart kept it hidden.
#include "platform/instance/InstanceGuard.h"
#include "shell/hook/WinMessage.h"
#include "shell/main/Client.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/platform/instance/TempRuntimeDir.h"
#include "tests/shell/main/MainWindowFixture.h"

#include <gtest/gtest.h>

namespace pivrel {
namespace {

using namespace std::chrono_literals;

TEST(SecondClient, ShowsTheHiddenMainWindowOfTheRunningClient)
{
    test::TempRuntimeDir runtime;
    test::TempConfigHome home;
    test::FakeAdb adb;
    ASSERT_FALSE(InstanceExists("Pivrel"));
    ClientStart start;
    start.ProgramFile = adb.Folder() + "Pivrel";
    start.BootRun = true;
    start.PassPause = 20ms;
    Client client(start);
    ASSERT_FALSE(client.MainForm().isVisible());

    InstanceGuard later;
    ASSERT_TRUE(later.Exists("Pivrel"));
    bool delivered = false;
    ASSERT_TRUE(test::RunAsTrackerJob([&] { delivered = later.Notify(WM_SHOW_CLIENT, 5s); }));
    // An answer comes only once the window has handled the message.
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(client.MainForm().isVisible());
}

} // namespace
} // namespace pivrel
