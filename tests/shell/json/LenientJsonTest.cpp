/*
 * Tests ParseKeepingPrefix, which parses text into an ordered_json and returns whether the whole
 * text was valid. On an error it keeps the complete values read before it. The table starts each
 * document at "previous" to show it is always replaced, by null when nothing could be read. Other
 * tests check the nesting limit, that parse time grows with text length even with many keys, and
 * what CompactJson and ValueText produce.
 */
#include "shell/json/LenientJson.h"
#include "shell/json/JsonText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>

using namespace pivrel;

namespace {
// Input text, whether the whole text parses, and the expected document in compact form.
struct ParseCase {
    const char *name;
    std::string text;
    bool whole;
    std::string kept; // the document afterwards, compact
};
std::ostream &operator<<(std::ostream &out, const ParseCase &c) { return out << c.name; }
} // namespace

class LenientJsonTest : public testing::TestWithParam<ParseCase> {};

TEST_P(LenientJsonTest, KeepsWhatWasReadBeforeAnError)
{
    nlohmann::ordered_json document = "previous";
    EXPECT_EQ(ParseKeepingPrefix(GetParam().text, document), GetParam().whole);
    EXPECT_EQ(CompactJson(document), GetParam().kept);
}

// One leading byte order mark is skipped, but a second is not. Unfinished members, elements and
// bad tokens are dropped along with everything after them. Duplicate keys take the last value.
// Nesting stops at 512 levels, so 600 brackets keep 512.
INSTANTIATE_TEST_SUITE_P(
    Texts, LenientJsonTest,
    testing::Values(ParseCase{"valid_keeps_member_order", R"({"b":1,"a":[true,null,"x"],"c":{"d":-2.5}})", true,
                              R"({"b":1,"a":[true,null,"x"],"c":{"d":-2.5}})"},
                    ParseCase{"byte_order_mark", "\xEF\xBB\xBF{\"a\":1}", true, R"({"a":1})"},
                    ParseCase{"two_byte_order_marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"a\":1}", false, "null"},
                    ParseCase{"empty_text", "", false, "null"}, ParseCase{"not_json", "<html>", false, "null"},
                    ParseCase{"truncated_mid_key", R"({"a":1,"b":{"c":2,"d)", false, R"({"a":1,"b":{"c":2}})"},
                    ParseCase{"truncated_mid_string_value", R"({"a":1,"b":"unfinish)", false, R"({"a":1})"},
                    ParseCase{"truncated_after_colon", R"({"a":1,"b":)", false, R"({"a":1})"},
                    ParseCase{"bad_token", R"({"a":[1,2,oops],"b":3})", false, R"({"a":[1,2]})"},
                    ParseCase{"trailing_garbage", R"({"a":1} and more)", false, R"({"a":1})"},
                    ParseCase{"duplicate_key_takes_the_last", R"({"a":1,"a":2})", true, R"({"a":2})"},
                    ParseCase{"invalid_utf8_in_a_string", "{\"a\":\"ok\",\"b\":\"\xFF\xFE\"}", false, R"({"a":"ok"})"},
                    ParseCase{"number_overflow", R"({"a":1,"b":1e999})", false, R"({"a":1})"},
                    ParseCase{"too_deep", std::string(600, '[') + std::string(600, ']'), false,
                              std::string(512, '[') + std::string(512, ']')}),
    [](const testing::TestParamInfo<ParseCase> &testInfo) { return std::string(testInfo.param.name); });

TEST(LenientJson, HugeNestingNeitherOverflowsNorKeepsMoreThanTheLimit)
{
    nlohmann::ordered_json document;
    // 1 << 20 is 1048576 opening brackets, and the parse must fail without exhausting the stack.
    EXPECT_FALSE(ParseKeepingPrefix(std::string(1 << 20, '['), document));
    int depth = 0;
    // The loop walks down through the last child of each non-empty array. The innermost kept array
    // is empty, so 512 kept levels count as 511.
    for (const nlohmann::ordered_json *node = &document; node->is_array() && !node->empty(); node = &node->back())
        ++depth;
    EXPECT_EQ(depth, 511);
}

TEST(LenientJson, ManyKeysTakeTimeInProportionToTheText)
{
    // An object of many keys, within the settings file's size cap, against an
    // array of the same values read by the same reader: a search of the keys so
    // far at each key makes the object hundreds of times slower, one pass a few.
    constexpr int kKeys = 200000;
    std::string object = "{", array = "[";
    for (int i = 0; i < kKeys; ++i) {
        object += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        array += "\"k" + std::to_string(i) + "\"," + std::to_string(i) + ",";
    }
    object += "\"k7\":-7}";
    array += "-7]";
    // Parses one text and returns how long that took on the steady clock.
    const auto timed = [](const std::string &text, nlohmann::ordered_json &document) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(ParseKeepingPrefix(text, document));
        return std::chrono::steady_clock::now() - started;
    };
    nlohmann::ordered_json document;
    const auto arrayTime = timed(array, document);
    // The array holds each key and value as separate elements plus the final -7: 2 × 200000 + 1.
    ASSERT_EQ(document.size(), static_cast<std::size_t>(2 * kKeys + 1));
    const auto objectTime = timed(object, document);
    // The bound allows 20 times the array's time plus 2 seconds of slack for slow machines.
    EXPECT_LT(objectTime, 20 * arrayTime + std::chrono::seconds(2));
    // The repeated "k7" does not add a key, so the object has exactly kKeys members.
    ASSERT_EQ(document.size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(document.begin().key(), "k0");
    EXPECT_EQ(document["k7"], -7); // a repeated key keeps its place and takes the last value
    EXPECT_EQ(std::next(document.begin(), 7).key(), "k7");
    EXPECT_EQ(document["k199999"], 199999);
}

// Compact text keeps valid UTF-8 as is and replaces the stray 0xFF with the U+FFFD replacement
// character (EF BF BD). ValueText gives a string without quotes, empty text for null, and compact
// JSON for anything else.
TEST(JsonText, CompactTextKeepsNonAsciiAndReplacesBrokenBytes)
{
    nlohmann::ordered_json document;
    document["name"] = "Caf\xC3\xA9 \xE6\x89\x8B\xE6\x9C\xBA";
    document["broken"] = std::string("a\xFF"
                                     "b");
    EXPECT_EQ(CompactJson(document), "{\"name\":\"Caf\xC3\xA9 \xE6\x89\x8B\xE6\x9C\xBA\",\"broken\":\"a\xEF\xBF\xBD"
                                     "b\"}");
    EXPECT_EQ(ValueText(document["name"]), "Caf\xC3\xA9 \xE6\x89\x8B\xE6\x9C\xBA");
    EXPECT_EQ(ValueText(nullptr), "");
    EXPECT_EQ(ValueText(nlohmann::ordered_json::parse(R"({"x":[1,"y"]})")), R"({"x":[1,"y"]})");
}
