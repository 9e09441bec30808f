/*
 * Checks the autostart entry's whole life under a temporary home. The entry sits in the autostart
 * folder of the configuration home, and removing a missing entry counts as success. A second write
 * replaces the first program path with exactly AutostartEntryText's output.
 */
#include "platform/autostart/Autostart.h"
#include "platform/autostart/DesktopEntryText.h"
#include "tests/platform/TempConfigHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace pivrel;
using pivrel::test::TempConfigHome;

TEST(Autostart, OnWritesTheEntryAndOffRemovesIt)
{
    TempConfigHome home;
    const std::string entry = home.ConfigHome() + "autostart/Pivrel.desktop";
    EXPECT_EQ(AutostartEntryPath(), entry);
    EXPECT_FALSE(AutostartEntryExists());
    EXPECT_TRUE(RemoveAutostartEntry()); // nothing to remove

    ASSERT_TRUE(WriteAutostartEntry("/opt/My Pivrel/Pivrel")); // the folder is made on the way
    EXPECT_TRUE(AutostartEntryExists());
    EXPECT_EQ(TempConfigHome::Read(entry), AutostartEntryText("/opt/My Pivrel/Pivrel"));

    ASSERT_TRUE(WriteAutostartEntry("/usr/local/bin/Pivrel")); // replaces the other path
    EXPECT_EQ(TempConfigHome::Read(entry), AutostartEntryText("/usr/local/bin/Pivrel"));

    EXPECT_TRUE(RemoveAutostartEntry());
    EXPECT_FALSE(AutostartEntryExists());
    // Only the file goes; the autostart folder made by the first write stays.
    EXPECT_TRUE(std::filesystem::is_directory(home.ConfigHome() + "autostart"));
}
