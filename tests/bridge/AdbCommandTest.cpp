// The one way the client runs adb: the words reach adb one by one, whatever
// they hold, and a command that has to be ended is told in plain words.
#include "bridge/AdbCommand.h"
#include "tests/fakes/FakeAdb.h"

#include <gtest/gtest.h>

#include <signal.h>

using namespace pivrel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Points the app path at the fake adb's folder for each test and clears it afterwards, so the
// commands under test start the fake, whose recorded calls the tests read back.
class AdbCommand : public testing::Test {
protected:
    AdbCommand() { SetAppPath(adb.Folder()); }
    ~AdbCommand() override { SetAppPath({}); }
    test::FakeAdb adb;
};

// name labels the case both in failure output, through PrintTo, and in the generated test name.
struct WordsCase {
    const char *name;
    std::vector<std::string> words;
};

void PrintTo(const WordsCase &c, std::ostream *os) { *os << c.name; }

class AdbWords : public AdbCommand, public testing::WithParamInterface<WordsCase> {};

TEST_P(AdbWords, ReachAdbAsSeparateArgumentsWhateverTheyHold)
{
    // The scenario's one rule, keyed "...", replies "answer\n" with exit code 3. Every case
    // expects that reply, a normal exit, and exactly one recorded call whose words equal the input
    // word for word.
    adb.SetScenario({{"rules", json::array({test::FakeAdb::Rule({"..."}, test::FakeAdb::Reply("answer\n", 3))})}});
    const CommandResult result = RunAdb(GetParam().words);
    EXPECT_EQ(result.text, "answer\n");
    EXPECT_EQ(result.exitCode, 3u);
    EXPECT_EQ(result.end, CommandEnd::Exited);
    ASSERT_EQ(adb.Calls().size(), 1u);
    EXPECT_EQ(adb.Calls().front(), GetParam().words);
}

// Each case must arrive as the same word list: spaces, quotes and backslashes, shell
// metacharacters, an empty word, and non-ASCII bytes.
const WordsCase kWordsCases[] = {
    {"Listing", {"devices", "-l"}},
    {"SerialWithSpaces", {"-s", "my phone 1", "shell", "ip", "route"}},
    {"SerialWithQuotesAndBackslashes", {"-s", "a\"b\\\"c\\", "usb"}},
    {"SerialWithShellCharacters", {"-s", "x;rm -rf ~ $(id) `id` | >out", "tcpip", "5555"}},
    {"EmptyWord", {"-s", "", "reconnect", "offline"}},
    {"NonAsciiWord", {"connect", "t\xC3\xA9l\xC3\xA9phone"}},
};

// Test names come from the case names, so each name must be a valid test identifier.
INSTANTIATE_TEST_SUITE_P(Words, AdbWords, testing::ValuesIn(kWordsCases),
                         [](const auto &p) { return std::string(p.param.name); });

// The serial stays one word even with a space in it. The tail splits at its spaces, a leading
// space adds no empty word, and an empty tail leaves only "-s" and the serial.
TEST(AdbSerialWords, TheSerialStaysOneWordAndTheTailSplitsAtItsSpaces)
{
    EXPECT_EQ(AdbSerialWords("SER 1", " forward tcp:27199 localabstract:pivrel"),
              (std::vector<std::string>{"-s", "SER 1", "forward", "tcp:27199", "localabstract:pivrel"}));
    EXPECT_EQ(AdbSerialWords("192.168.1.5:5555", " shell CLASSPATH=/data/local/tmp/piv-rel.jar app_process /"),
              (std::vector<std::string>{"-s", "192.168.1.5:5555", "shell", "CLASSPATH=/data/local/tmp/piv-rel.jar",
                                        "app_process", "/"}));
    EXPECT_EQ(AdbSerialWords("S", ""), (std::vector<std::string>{"-s", "S"}));
}

// The fake writes "half" and then sleeps 120 s. With a 2 s limit the command is killed: it ends as
// TimedOut with exit code 128 + SIGKILL and keeps its partial output. The failure text names the
// limit and quotes the words joined by spaces.
TEST_F(AdbCommand, AWedgedAdbIsEndedAtItsLimitAndSaidSo)
{
    json wedged = test::FakeAdb::Reply("half");
    wedged["sleep"] = 120;
    adb.SetScenario({{"rules", json::array({test::FakeAdb::Rule({"..."}, wedged)})}});
    CommandLimits limits;
    limits.timeLimit = 2s;
    const std::vector<std::string> words = {"-s", "SIM 1", "reverse", "--remove", "localabstract:pivrel"};
    const CommandResult result = RunAdb(words, limits);
    EXPECT_EQ(result.end, CommandEnd::TimedOut);
    EXPECT_EQ(result.exitCode, 128u + SIGKILL);
    EXPECT_EQ(result.text, "half");
    EXPECT_EQ(AdbFailureText(words, result, limits),
              "adb did not answer within 2 s and was ended: \"adb -s SIM 1 reverse --remove localabstract:pivrel\"");
}

TEST_F(AdbCommand, OnlyACommandWeEndedAtALimitIsReported)
{
    const std::vector<std::string> words = {"devices", "-l"};
    CommandLimits limits;
    // 2u << 20 is 2 MiB, which the text reports as "2 MiB". Exited, NotStarted and Stopped give
    // empty text even with exit code 1.
    limits.outputCap = 2u << 20;
    EXPECT_EQ(AdbFailureText(words, {"", 9, CommandEnd::OutputCapped}, limits),
              "adb wrote more than 2 MiB and was ended: \"adb devices -l\"");
    for (const CommandEnd end : {CommandEnd::Exited, CommandEnd::NotStarted, CommandEnd::Stopped})
        EXPECT_EQ(AdbFailureText(words, {"", 1, end}, limits), "");
}

TEST_F(AdbCommand, StartAdbHandsOverTheRunningCommand)
{
    json slow = test::FakeAdb::Reply("");
    slow["sleep"] = 120;
    adb.SetScenario({{"rules", json::array({test::FakeAdb::Rule({"..."}, slow)})}});
    ProcessHandle process;
    // A non-zero return means the process started. WaitForCall blocks until the fake records the
    // words joined by spaces, then Terminate and Wait report 128 + SIGKILL.
    ASSERT_NE(StartAdb({"-s", "a b", "shell", "CLASSPATH=x"}, process), 0u);
    ASSERT_TRUE(adb.WaitForCall("-s a b shell CLASSPATH=x"));
    EXPECT_EQ(adb.Calls().front(), (std::vector<std::string>{"-s", "a b", "shell", "CLASSPATH=x"}));
    process.Terminate();
    EXPECT_EQ(process.Wait(), 128u + SIGKILL);
}

} // namespace
