/*
 * Table-driven checks that DecodeConsoleOutput keeps line breaks and well-formed multi-byte
 * sequences as they are, stops at the first zero byte, and replaces every byte of an ill-formed
 * sequence with its own three-byte replacement sequence.
 */
#include "bridge/ConsoleText.h"

#include <gtest/gtest.h>

using namespace pivrel;
using namespace std::string_literals;

struct DecodeCase {
    const char *what;
    std::string bytes;
    std::string text;
};
// Lets gtest name a failing case by its description instead of printing its raw bytes.
void PrintTo(const DecodeCase &c, std::ostream *out) { *out << c.what; }

class ConsoleOutput : public testing::TestWithParam<DecodeCase> {};

TEST_P(ConsoleOutput, DecodesToValidText) { EXPECT_EQ(DecodeConsoleOutput(GetParam().bytes), GetParam().text); }

// The s suffix matters in the zero-byte cases: a plain literal would end the std::string at the
// zero. Rejected input gives one replacement per byte, so the four-byte sequence past the last
// code point yields four replacements and the two cut-off bytes yield two.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ConsoleOutput,
    testing::Values(DecodeCase{"empty", "", ""}, DecodeCase{"line breaks stay", "a\r\nb\n", "a\r\nb\n"},
                    DecodeCase{"ends at a zero byte", "before\0after"s, "before"}, DecodeCase{"zero first", "\0"s, ""},
                    DecodeCase{"valid two to four byte sequences", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x93\xB1",
                               "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x93\xB1"},
                    DecodeCase{"byte that is never valid", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
                    DecodeCase{"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    DecodeCase{"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    DecodeCase{"past the last code point", "\xF4\x90\x80\x80",
                               "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    DecodeCase{"sequence cut off at the end", "end\xE2\x82", "end\xEF\xBF\xBD\xEF\xBF\xBD"}));
