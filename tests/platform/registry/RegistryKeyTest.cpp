/*
 * Tests a store that keeps each backslash-separated registry key as a JSON file under the settings
 * folder of a temporary configuration home. They cover creating a key only on request, keeping and
 * deleting string values, and reporting values of another type. They also check that damaged files
 * and key paths that could leave the store are refused without being touched, and that two
 * processes writing at once lose nothing. The remaining cases are deleting whole keys and a
 * nesting cap of 512 levels.
 */
#include "platform/registry/RegistryKey.h"
#include "tests/platform/TempConfigHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace pivrel;
using pivrel::test::TempConfigHome;
using State = RegistryKey::ValueState;

TEST(RegistryKey, KeyIsCreatedOnlyWhenAskedAndLivesInItsOwnFile)
{
    TempConfigHome home;
    EXPECT_FALSE(RegistryKey::Open("Software\\Pivrel", false));
    std::optional<RegistryKey> key = RegistryKey::Open("Software\\Pivrel", true);
    ASSERT_TRUE(key);
    // Each backslash becomes a folder separator and the last part names the JSON file.
    EXPECT_EQ(key->FilePath(), home.SettingsFolder() + "registry/Software/Pivrel.json");
    // A newly created key is written as an empty JSON object.
    EXPECT_EQ(TempConfigHome::Read(key->FilePath()), "{}");
    EXPECT_EQ(key->Query("uuid"), State::Missing);
    EXPECT_TRUE(RegistryKey::Open("Software\\Pivrel", false));
}

TEST(RegistryKey, ValuesPersistAcrossOpensAndCanBeDeleted)
{
    TempConfigHome home;
    ASSERT_TRUE(RegistryKey::Open("Software\\Pivrel", true)->WriteString("uuid", "{ABC}"));
    ASSERT_TRUE(RegistryKey::Open("Software\\Pivrel", true)->WriteString("fl", "beta"));

    std::optional<RegistryKey> key = RegistryKey::Open("Software\\Pivrel", false);
    ASSERT_TRUE(key);
    std::string text;
    EXPECT_EQ(key->Query("uuid", &text), State::String);
    EXPECT_EQ(text, "{ABC}");
    // The file keeps the values in the order they were written.
    EXPECT_EQ(TempConfigHome::Read(key->FilePath()), R"({"uuid":"{ABC}","fl":"beta"})");

    EXPECT_TRUE(key->DeleteValue("uuid"));
    // Deleting a value that is not there still counts as success.
    EXPECT_TRUE(key->DeleteValue("uuid")); // gone already
    EXPECT_EQ(key->Query("uuid"), State::Missing);
    EXPECT_EQ(key->Query("fl", &text), State::String);
    EXPECT_EQ(text, "beta");
}

TEST(RegistryKey, ValueOfAnotherTypeIsReportedAsSuch)
{
    TempConfigHome home;
    // A number where a string is looked for reads as `OtherType`, and the out string is left
    // untouched.
    TempConfigHome::Write(home.SettingsFolder() + "registry/Software/Pivrel.json", R"({"uuid":17})");
    std::optional<RegistryKey> key = RegistryKey::Open("Software\\Pivrel", false);
    ASSERT_TRUE(key);
    std::string text = "unchanged";
    EXPECT_EQ(key->Query("uuid", &text), State::OtherType);
    EXPECT_EQ(text, "unchanged");
}

TEST(RegistryKey, DamagedKeyFileIsNeitherOpenedNorOverwritten)
{
    TempConfigHome home;
    const std::string file = home.SettingsFolder() + "registry/Software/Pivrel.json";
    // A string cut short, a top-level array and an empty file; opening with creation must neither
    // accept nor replace any of them.
    for (const std::string damaged : {R"({"uuid":"{AB)", "[1,2]", ""}) {
        TempConfigHome::Write(file, damaged);
        EXPECT_FALSE(RegistryKey::Open("Software\\Pivrel", true)) << damaged;
        EXPECT_EQ(TempConfigHome::Read(file), damaged);
    }
}

TEST(RegistryKey, KeyPathsThatCouldLeaveTheStoreAreRefused)
{
    TempConfigHome home;
    // Empty paths, leading, trailing or doubled backslashes, "." and ".." parts, and forward
    // slashes are all refused.
    for (const char *path : {"", "\\Software", "Software\\", "Software\\\\Pivrel", "Software\\..\\..\\x", "..", ".",
                             "Soft/ware", "Software\\.."})
        EXPECT_FALSE(RegistryKey::Open(path, true)) << path;
}

TEST(RegistryKey, WithoutAnyConfigurationFolderNothingOpens)
{
    TempConfigHome home;
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::unsetenv("HOME");
    // A relative XDG_CONFIG_HOME does not count and HOME is unset, leaving no folder to fall back
    // on.
    EXPECT_FALSE(RegistryKey::Open("Software\\Pivrel", true));
}

TEST(RegistryKey, TwoProcessesWritingAtOnceLoseNoValue)
{
    TempConfigHome home;
    // The key is created first so both processes open a file that already exists.
    ASSERT_TRUE(RegistryKey::Open("Software\\Pivrel", true));
    constexpr int kEach = 40;
    // After the fork each process writes 40 names of its own, reopening the key for each write;
    // the child leaves through `_exit` so it skips gtest's teardown and exit handlers.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const std::string writer = child == 0 ? "child" : "parent";
    for (int i = 0; i < kEach; ++i)
        RegistryKey::Open("Software\\Pivrel", true)->WriteString(writer + std::to_string(i), "x");
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);

    const std::optional<RegistryKey> key = RegistryKey::Open("Software\\Pivrel", false);
    ASSERT_TRUE(key);
    for (const char *who : {"child", "parent"})
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(key->Query(who + std::to_string(i)), State::String) << who << i;
}

TEST(RegistryKey, DeletingAKeyRemovesItsValuesAndAMissingKeyIsNoError)
{
    TempConfigHome home;
    const char *entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pivrel";
    ASSERT_TRUE(RegistryKey::Open(entry, true)->WriteString("DisplayName", "Pivrel"));
    ASSERT_TRUE(RegistryKey::Open("Software\\Pivrel", true)->WriteString("uuid", "{ABC}"));

    // Deleting a key removes its file, so it no longer opens without creation, and deleting it
    // again is still success.
    EXPECT_TRUE(RegistryKey::DeleteKey(entry));
    EXPECT_FALSE(RegistryKey::Open(entry, false));
    EXPECT_TRUE(RegistryKey::DeleteKey(entry)); // gone already
    // A path that could leave the store is refused here as it is by `Open`.
    EXPECT_FALSE(RegistryKey::DeleteKey("Software\\..\\Pivrel"));

    std::string text;
    // Deleting one key leaves other keys and their values untouched.
    EXPECT_EQ(RegistryKey::Open("Software\\Pivrel", false)->Query("uuid", &text), State::String);
    EXPECT_EQ(text, "{ABC}");
}

TEST(RegistryKey, NestingPastTheCapReadsAsADamagedKey)
{
    TempConfigHome home;
    const std::string file = home.SettingsFolder() + "registry/Software/Pivrel.json";
    // `nested(d)` has d levels counting the outer object; for example `nested(3)` is
    // `{"uuid":"{AB}","a":[["x"]]}`.
    const auto nested = [](std::size_t depth) {
        // {"a": then depth - 1 arrays around a string
        return R"({"uuid":"{AB}","a":)" + std::string(depth - 1, '[') + "\"x\"" + std::string(depth - 1, ']') + "}";
    };
    TempConfigHome::Write(file, nested(512));
    std::optional<RegistryKey> key = RegistryKey::Open("Software\\Pivrel", false);
    ASSERT_TRUE(key);
    std::string text;
    EXPECT_EQ(key->Query("uuid", &text), State::String);
    EXPECT_EQ(text, "{AB}");

    // Deep enough to overflow the stack of a recursive reader or copy.
    for (const std::size_t depth : {std::size_t{513}, std::size_t{100000}}) {
        TempConfigHome::Write(file, nested(depth));
        // The earlier key sees the rewritten file, and past the cap its value reads as `Missing`
        // while opening and writing fail and the file stays as written.
        EXPECT_EQ(key->Query("uuid", &text), State::Missing) << depth;
        EXPECT_FALSE(RegistryKey::Open("Software\\Pivrel", true)) << depth;
        EXPECT_FALSE(key->WriteString("uuid", "{CD}")) << depth;
        EXPECT_EQ(TempConfigHome::Read(file), nested(depth)) << depth;
    }
}
