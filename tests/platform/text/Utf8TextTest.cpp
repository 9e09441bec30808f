/*
 * Table tests for three UTF-8 helpers: cutting text to a byte limit without splitting a multibyte
 * character, decoding bytes lossily with U+FFFD for each broken part, and taking text up to its
 * first NUL.
 */
#include "platform/text/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pivrel;

namespace {

TEST(Utf8Text, PrefixWithinNeverSplitsACharacter)
{
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    const std::string euro = "\xE2\x82\xAC";      // 3 bytes
    const std::string emoji = "\xF0\x9F\x98\x80"; // 4 bytes
    // For example, two emoji within 7 bytes keep only the first, since the second would need bytes
    // 5 to 8.
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"a" + euro, 3, "a"},
        {"a" + euro, 4, "a" + euro},
        {emoji + emoji, 7, emoji},
        {emoji, 3, ""},
        {std::string("ab\x80\x80\x80\x80\x80", 7), 5, "ab\x80\x80\x80"}, // not UTF-8: byte limit holds
    };
    for (const Case &c : cases)
        EXPECT_EQ(Utf8PrefixWithin(c.text, c.maxBytes), c.expected) << c.text << " within " << c.maxBytes;
}

TEST(Utf8Text, LossyDecodeKeepsWellFormedTextAndReplacesEachBrokenPart)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Each byte of an overlong form, a surrogate or a sequence above U+10FFFF gets its own
    // replacement, while a sequence cut short gets one replacement for all its bytes.
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xFF", fffd},
        {"\xC0\x80", fffd + fffd},                       // overlong NUL
        {"\xED\xA0\x80", fffd + fffd + fffd},            // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"a\xE2\x82", "a" + fffd},                       // cut short at the end
        {"\xE2\x82z", fffd + "z"},                       // cut short in the middle
        {"\x80z", fffd + "z"},
    };
    for (const Case &c : cases) {
        // `DecodeUtf8Lossy` takes unsigned bytes, so the string's characters are reinterpreted as
        // such.
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(c.in.data());
        EXPECT_EQ(DecodeUtf8Lossy({bytes, c.in.size()}), c.out);
    }
}

TEST(Utf8Text, TextBeforeNul)
{
    // The explicit length keeps the embedded NUL, and the characters after it, in the input.
    EXPECT_EQ(TextBeforeNul(std::string_view("ab\0c", 4)), "ab");
    EXPECT_EQ(TextBeforeNul("abc"), "abc");
    EXPECT_EQ(TextBeforeNul(std::string_view("\0", 1)), "");
}

} // namespace
