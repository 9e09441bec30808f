// Desktop entries written for hostile program paths, launched by the real
// launchers: GLib's (gio launch) and systemd's autostart generator.
#include "platform/autostart/DesktopEntryText.h"
#include "platform/process/ChildProcess.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/platform/process/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace pivrel;
using namespace std::chrono_literals;
using pivrel::test::ScopedEnv;
using pivrel::test::TempFolder;

namespace {

// A fixed location checked before use; where it is absent the generator cases are skipped rather
// than failed.
constexpr const char *kGenerator = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";

enum class Launcher { Gio, SystemdGenerator };

// Each case names one folder whose characters a launcher might split, quote or expand; the program
// always sits inside it as Pivrel.
struct LaunchCase {
    const char *name;
    const char *folder; // a folder name inside a temporary folder
};
void PrintTo(const LaunchCase &c, std::ostream *out) { *out << c.name; }
void PrintTo(Launcher launcher, std::ostream *out) { *out << (launcher == Launcher::Gio ? "gio" : "generator"); }

// A missing or unreadable file yields an empty string, which AwaitLog treats as not yet written.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Waits for the launched program's record of its arguments.
std::string AwaitLog(const std::string &log)
{
    // The script ends every argument with a NUL, so a log ending in NUL is complete. An empty or
    // half-written log keeps polling every 20 ms for up to 30 s; after that an empty string is
    // returned and the caller's equality check fails.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = ReadFile(log);
        if (!text.empty() && text.back() == '\0')
            return text;
        std::this_thread::sleep_for(20ms);
    }
    return {};
}

// True only when the process was started and exited with status 0; a launcher that is missing or
// fails counts as false.
bool RunToEnd(std::vector<std::string> argv)
{
    ProcessHandle child = SpawnProcess({std::move(argv)});
    return child.Valid() && child.Wait() == 0;
}

// The words of an ExecStart line as systemd reads them, for the subset the
// generator may produce from our entries: words, double-quoted words and %%.
// Anything systemd would expand further fails the test instead.
std::vector<std::string> ExecStartWords(std::string line)
{
    // Strips the prefix signs systemd allows before the command, which change how it runs but are
    // not part of the words.
    while (!line.empty() && std::string_view(":-@+!").find(line[0]) != std::string_view::npos)
        line.erase(0, 1);
    // Backslash escapes and $ expansion are beyond this parser, so their presence fails the test
    // rather than being misread.
    EXPECT_EQ(line.find_first_of("\\$"), std::string::npos) << line;
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A quote opens or closes a quoted stretch and marks a word even if it stays empty; for
        // example a"b c"d reads as the single word ab cd.
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '%') {
            // Only %% is accepted, decoding to one %; 100%%/%%f reads as 100%/%f.
            EXPECT_TRUE(i + 1 < line.size() && line[i + 1] == '%') << line;
            word += '%';
            ++i;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

} // namespace

class ExecLaunch : public testing::TestWithParam<std::tuple<Launcher, LaunchCase>> {};

TEST_P(ExecLaunch, RunsTheProgramWithExactlyItsPath)
{
    const auto [launcher, path] = GetParam();
    if (launcher == Launcher::SystemdGenerator && !std::filesystem::exists(kGenerator))
        GTEST_SKIP() << "systemd's autostart generator is not installed";
    TempFolder temp;
    const std::string folder = temp / path.folder;
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/Pivrel";
    const std::string log = temp / "launch.log";
    // The script records $0 and every argument, each NUL-terminated, into the file named by
    // PIVREL_LAUNCH_LOG, so the log shows exactly the path and words the launcher passed.
    WriteFile(program, "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$PIVREL_LAUNCH_LOG\"\n");
    // Owner read, write and execute: the launchers need the execute bit to start the script.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ScopedEnv env;
    env.Set("PIVREL_LAUNCH_LOG", log);

    if (launcher == Launcher::Gio) {
        const std::string entry = temp / "applications/Pivrel.desktop";
        WriteFile(entry, ShortcutEntryText(program, folder + "/", folder + "/Pivrel.png"));
        // gio launch starts the shortcut's program with no arguments here, so the log must hold
        // only the exact path.
        ASSERT_TRUE(RunToEnd({"gio", "launch", entry}));
        EXPECT_EQ(AwaitLog(log), program + '\0');
        return;
    }
    WriteFile(temp / "config/autostart/Pivrel.desktop", AutostartEntryText(program));
    env.Set("XDG_CONFIG_HOME", temp / "config");
    // A folder that does not exist, so only the entry written here is in the generator's view.
    env.Set("XDG_CONFIG_DIRS", temp / "none");
    const std::string units = temp / "units";
    std::filesystem::create_directories(units);
    // The generator is given three output folders; passing the same one three times puts the unit
    // where it is read below.
    ASSERT_TRUE(RunToEnd({kGenerator, units, units, units}));
    std::string execStart;
    std::istringstream unit(ReadFile(units + "/app-Pivrel@autostart.service"));
    for (std::string line; std::getline(unit, line);)
        if (line.rfind("ExecStart=", 0) == 0)
            execStart = line.substr(10);
    ASSERT_FALSE(execStart.empty()) << "the generator made no service of the entry";
    // The command is run directly with the words systemd would pass, without systemd itself.
    ASSERT_TRUE(RunToEnd(ExecStartWords(execStart)));
    // The autostart entry adds the argument boot after the path.
    EXPECT_EQ(AwaitLog(log), program + '\0' + "boot" + '\0');
}

// Every launcher meets every path: 2 launchers times 13 folders gives 26 cases.
INSTANTIATE_TEST_SUITE_P(
    HostilePaths, ExecLaunch,
    testing::Combine(testing::Values(Launcher::Gio, Launcher::SystemdGenerator),
                     testing::Values(LaunchCase{"Plain", "pivrel"}, LaunchCase{"Blanks", "My Apps"},
                                     LaunchCase{"Percent", "100%/%f"}, LaunchCase{"DoubleQuote", "\"q\""},
                                     LaunchCase{"SingleQuote", "it's"}, LaunchCase{"Dollar", "$HOME"},
                                     LaunchCase{"Backtick", "`tick`"}, LaunchCase{"Backslash", "back\\slash"},
                                     LaunchCase{"Controls", "new\nline\ttab\rcr"}, LaunchCase{"Equals", "a=b"},
                                     LaunchCase{"ShellSigns", "a;b|c&d*e"}, LaunchCase{"Unicode", "Документы"},
                                     LaunchCase{"LeadingDash", "-x"})),
    [](const testing::TestParamInfo<ExecLaunch::ParamType> &param) {
        // Names join launcher and case, for example GioPercent or SystemdGeneratorLeadingDash.
        return std::string(std::get<0>(param.param) == Launcher::Gio ? "Gio" : "SystemdGenerator") +
               std::get<1>(param.param).name;
    });

TEST(DesktopEntryText, PlainPathsStayReadableAndOthersCarryNoSignALauncherExpands)
{
    // A path of ordinary characters comes back unquoted, the argument after one space.
    EXPECT_EQ(ExecValue("/opt/pivrel/Pivrel", "boot"), "/opt/pivrel/Pivrel boot");
    const std::string hostile = ExecValue("/opt/$x/\"q\"/100%/Pivrel", "boot");
    // For a path holding $, double quotes and %, the value may contain no dollar, backslash,
    // percent, backtick, single quote or newline at all, whatever form it takes instead.
    EXPECT_EQ(hostile.find_first_of("$\\%`'\n"), std::string::npos) << hostile;
}
