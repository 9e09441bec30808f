/*
 * Tests that SplitCommandLine splits a line into arguments by whitespace and double quotes,
 * treating backslashes as escapes only before a quote. It also checks that every
 * QuoteCommandArgument output splits back to exactly the argument it quoted.
 */
#include "bridge/CommandLine.h"

#include <gtest/gtest.h>

using namespace pivrel;

struct SplitCase {
    const char *line;
    std::vector<std::string> argv;
};
// Shows the input line in failure output.
void PrintTo(const SplitCase &c, std::ostream *out) { *out << c.line; }

class CommandLineSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheArgumentVector) { EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().argv); }

// Runs of spaces and tabs separate words, and a blank line gives no words. "" is one empty word,
// and quotes may open mid-word and join (a"b c"d gives "ab cd"). Backslashes not before a quote
// stay literal; three backslashes and a quote give one backslash and a quote. In "c:\\" the pair
// before the closing quote becomes one backslash, and an unclosed quote runs to the end of the
// line.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplit,
    testing::Values(SplitCase{"adb devices -l", {"adb", "devices", "-l"}},
                    SplitCase{"  adb \t -s  0123  shell ", {"adb", "-s", "0123", "shell"}}, SplitCase{"", {}},
                    SplitCase{" \t ", {}},
                    SplitCase{R"("/opt/My Folder/7za" x "-o/tmp/a b")", {"/opt/My Folder/7za", "x", "-o/tmp/a b"}},
                    SplitCase{R"(prog "" b)", {"prog", "", "b"}}, SplitCase{R"(prog a"b c"d)", {"prog", "ab cd"}},
                    SplitCase{R"(prog "say \"hi\"")", {"prog", R"(say "hi")"}},
                    SplitCase{R"(prog a\\b a\\\"b "c:\\")", {"prog", R"(a\\b)", R"(a\"b)", R"(c:\)"}},
                    SplitCase{R"(prog "unterminated  quote)", {"prog", "unterminated  quote"}},
                    // Shell syntax is plain text: nothing here is run, expanded or redirected.
                    SplitCase{R"(prog ";rm -rf x" $(id) `id` a|b >out &)",
                              {"prog", ";rm -rf x", "$(id)", "`id`", "a|b", ">out", "&"}}));

// Covers the hard cases for quoting: empty, tab, trailing backslashes, a lone quote and a lone
// backslash. The built line is printed when the check fails.
TEST(CommandLineQuote, EveryArgumentComesBackUnchanged)
{
    const std::vector<std::string> arguments = {
        "plain",        "",         "with space",         "tab\there", R"(say "hi")",
        R"(trailing\)", R"(two\\)", R"(\"mixed\\" end\)", ";rm -rf x", "$(id)",
        "\"",           "\\",
    };
    std::string line = "prog";
    for (const std::string &argument : arguments)
        line += " " + QuoteCommandArgument(argument);
    std::vector<std::string> expected = {"prog"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(SplitCommandLine(line), expected) << line;
}
