#include "shell/json/JsonText.h"
#include "shell/json/LenientJson.h"

#include <gtest/gtest.h>

using namespace pivrel;

namespace {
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

INSTANTIATE_TEST_SUITE_P(
    Texts, LenientJsonTest,
    testing::Values(
        ParseCase{"valid_keeps_member_order", R"({"b":1,"a":[true,null,"x"],"c":{"d":-2.5}})", true,
                  R"({"b":1,"a":[true,null,"x"],"c":{"d":-2.5}})"},
        ParseCase{"byte_order_mark", "\xEF\xBB\xBF{\"a\":1}", true, R"({"a":1})"},
        ParseCase{"two_byte_order_marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"a\":1}", false, "null"},
        ParseCase{"empty_text", "", false, "null"},
        ParseCase{"not_json", "<html>", false, "null"},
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
    EXPECT_FALSE(ParseKeepingPrefix(std::string(1 << 20, '['), document));
    int depth = 0;
    for (const nlohmann::ordered_json *node = &document; node->is_array() && !node->empty(); node = &node->back())
        ++depth;
    EXPECT_EQ(depth, 511);
}

TEST(JsonText, CompactTextKeepsNonAsciiAndReplacesBrokenBytes)
{
    nlohmann::ordered_json document;
    document["name"] = "Caf\xC3\xA9 \xE6\x89\x8B\xE6\x9C\xBA";
    document["broken"] = std::string("a\xFF" "b");
    EXPECT_EQ(CompactJson(document), "{\"name\":\"Caf\xC3\xA9 \xE6\x89\x8B\xE6\x9C\xBA\",\"broken\":\"a\xEF\xBF\xBD" "b\"}");
    EXPECT_EQ(ValueText(document["name"]), "Caf\xC3\xA9 \xE6\x89\x8B\xE6\x9C\xBA");
    EXPECT_EQ(ValueText(nullptr), "");
    EXPECT_EQ(ValueText(nlohmann::ordered_json::parse(R"({"x":[1,"y"]})")), R"({"x":[1,"y"]})");
}
