#include "platform/autostart/Autostart.h"
#include "platform/autostart/DesktopEntryText.h"
#include "tests/platform/TempConfigHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace pivrel;
using pivrel::test::TempConfigHome;

namespace {
// What a launcher makes of an Exec value's first, quoted argument: the string
// escapes are undone first, then the quoting, then %% becomes %.
std::string LauncherReadsFirstArgument(const std::string &value, std::string *rest)
{
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            unescaped += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else {
            unescaped += value[i];
        }
    }
    std::string argument;
    std::size_t i = 1; // past the opening quote
    for (; i < unescaped.size() && unescaped[i] != '"'; ++i) {
        if (unescaped[i] == '\\')
            ++i;
        argument += unescaped[i];
        if (unescaped[i] == '%')
            ++i; // %% stands for one %
    }
    *rest = unescaped.substr(i + 1);
    return argument;
}

struct ExecCase {
    const char *name;
    const char *path;
    const char *written;
};
} // namespace

class ExecArgumentTest : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecArgumentTest, QuotesAndEscapesByTheDesktopEntryRules)
{
    EXPECT_EQ(ExecArgument(GetParam().path), GetParam().written);
    std::string rest;
    EXPECT_EQ(LauncherReadsFirstArgument(ExecArgument(GetParam().path) + " boot", &rest), GetParam().path);
    EXPECT_EQ(rest, " boot");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecArgumentTest,
    testing::Values(ExecCase{"PlainPath", "/opt/pivrel/Pivrel", R"("/opt/pivrel/Pivrel")"},
                    ExecCase{"Spaces", "/home/a b/My Apps/Pivrel", R"("/home/a b/My Apps/Pivrel")"},
                    ExecCase{"DoubleQuotes", "/opt/\"quoted\"/Pivrel", R"("/opt/\\"quoted\\"/Pivrel")"},
                    ExecCase{"Dollar", "/opt/$HOME/Pivrel", R"("/opt/\\$HOME/Pivrel")"},
                    ExecCase{"Percent", "/opt/100%/%f/Pivrel", R"("/opt/100%%/%%f/Pivrel")"},
                    ExecCase{"BackslashAndBacktick", "/opt/back\\slash/`tick`", R"("/opt/back\\\\slash/\\`tick\\`")"},
                    ExecCase{"ShellSpecials", "/opt/it's;a|b&c/Pivrel", R"("/opt/it's;a|b&c/Pivrel")"},
                    ExecCase{"NewlineAndTab", "/opt/new\nline\ttab", R"("/opt/new\nline\ttab")"}),
    [](const testing::TestParamInfo<ExecCase> &param) { return std::string(param.param.name); });

TEST(Autostart, EntryRunsTheProgramWithBoot)
{
    EXPECT_EQ(AutostartEntryText("/opt/a b/$x/100%/\"q\"/Pivrel"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Pivrel\n"
              "Exec=\"/opt/a b/\\\\$x/100%%/\\\\\"q\\\\\"/Pivrel\" boot\n"
              "Terminal=false\n");
}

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
    EXPECT_TRUE(std::filesystem::is_directory(home.ConfigHome() + "autostart"));
}
