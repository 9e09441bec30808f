/*
 * Tests the settings reader and writer and the placement of the floating icon. Each read case
 * parses text with ParseKeepingPrefix, which keeps whatever was read before an error.
 * SettingsFromDocument then fills every field it finds with a valid value and leaves the rest at
 * their Settings defaults. The write tests compare SettingsFileText byte for byte, starting with
 * the byte order mark, and one test feeds the written text back through the reader. The placement
 * cases call PlaceFloatForm with the icon's 38 by 68 size and expect the stored position to be
 * replaced when the icon would not fit.
 */
#include "shell/config/Settings.h"
#include "shell/config/FloatPlacement.h"
#include "shell/json/LenientJson.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pivrel {
// Lets gtest print a Settings field by field when EXPECT_EQ fails, instead of dumping raw bytes.
// It has to sit in namespace pivrel so argument-dependent lookup finds it next to Settings.
void PrintTo(const Settings &s, std::ostream *out)
{
    *out << "{turnoff " << s.TurnOff << ", usb " << s.UsbQuality << ", wifi " << s.WiFiQuality << ", nav "
         << s.ShowNavigation << ", top " << s.StayOnTop << ", icon " << s.ShowFloatingIcon << ", x " << s.FloatX
         << ", y " << s.FloatY << ", skip '" << s.SkipVersion << "', firstrun " << s.FirstRun << "}";
}
} // namespace pivrel

using namespace pivrel;

namespace {
// Builds an expected value from the defaults plus one change, so a case names only the fields that
// differ. The change is a captureless lambda, which converts to this plain function pointer.
Settings With(void (*change)(Settings &))
{
    Settings s;
    change(s);
    return s;
}

// One table row: the gtest case name, the raw file text, and the Settings the reader must produce
// from it.
struct ReadCase {
    const char *name;
    const char *text;
    Settings expected;
};

// Prints only the name, so gtest's parameter dump in failure output stays short.
std::ostream &operator<<(std::ostream &out, const ReadCase &c) { return out << c.name; }
} // namespace

class SettingsReadTest : public testing::TestWithParam<ReadCase> {};

// The parse result is ignored on purpose, because a broken document must still give up whatever
// keys came before the error.
TEST_P(SettingsReadTest, EachKeyTakesItsValueOrItsDefault)
{
    nlohmann::ordered_json document;
    ParseKeepingPrefix(GetParam().text, document);
    EXPECT_EQ(SettingsFromDocument(document), GetParam().expected);
}

// Across the cases, qualities are accepted only from 0 to 8 (all_set takes 0 and 8; 9 and -1 fall
// back). Values of the wrong type and parents that are not objects keep the defaults. A dotted
// name is a plain key, not a path. A number in skipversion is kept as its text. The all_set values
// follow the field order that PrintTo prints.
INSTANTIATE_TEST_SUITE_P(
    Documents, SettingsReadTest,
    testing::Values(
        ReadCase{"empty", "{}", Settings{}}, ReadCase{"not_json", "settings", Settings{}},
        ReadCase{"array_at_top", "[true,4,2]", Settings{}},
        ReadCase{"all_set",
                 R"({"connection":{"turnoff":false,"usbquality":0,"wifiquality":8},"control":{"navigationbar":false},)"
                 R"("general":{"stayontop":true,"showfloatingicon":false},"floatform":{"x":10,"y":20},)"
                 R"("skipversion":"1.6.0","firstrun":false})",
                 With([](Settings &s) { s = {false, 0, 8, false, true, false, 10, 20, "1.6.0", false}; })},
        ReadCase{"qualities_above_range", R"({"connection":{"usbquality":9,"wifiquality":9}})", Settings{}},
        ReadCase{"qualities_below_range", R"({"connection":{"usbquality":-1,"wifiquality":-100}})", Settings{}},
        ReadCase{"quality_beyond_64_bits", R"({"connection":{"usbquality":18446744073709551615}})", Settings{}},
        ReadCase{
            "wrong_types",
            R"({"connection":{"turnoff":"false","usbquality":"5","wifiquality":5.0},"control":{"navigationbar":0},)"
            R"("general":{"stayontop":null,"showfloatingicon":[]},"floatform":{"x":"12","y":3.5},"firstrun":"no"})",
            Settings{}},
        ReadCase{"object_where_nested_expected", R"({"connection":5,"general":"x","floatform":[1,2]})", Settings{}},
        ReadCase{"dotted_name_is_not_a_path", R"({"connection.turnoff":false})", Settings{}},
        ReadCase{"skipversion_of_another_type", R"({"skipversion":160})",
                 With([](Settings &s) { s.SkipVersion = "160"; })},
        ReadCase{"truncated_mid_object", R"({"connection":{"turnoff":false,"usbquality":7,"wifiq)",
                 With([](Settings &s) {
                     // The reader stopped inside "wifiq", so only the two members finished before
                     // it are taken, and wifiquality keeps its default.
                     s.TurnOff = false;
                     s.UsbQuality = 7;
                 })},
        ReadCase{"broken_after_two_objects", R"({"connection":{"wifiquality":5},"control":{"navigationbar":false}},x)",
                 With([](Settings &s) {
                     // Both objects closed before ",x" broke the text, so both of their values
                     // survive.
                     s.WiFiQuality = 5;
                     s.ShowNavigation = false;
                 })},
        ReadCase{"broken_mid_value", R"({"firstrun":false,"general":{"stayontop":tru)",
                 With([](Settings &s) { s.FirstRun = false; })}),
    [](const testing::TestParamInfo<ReadCase> &testInfo) { return std::string(testInfo.param.name); });

// The expected text shows the default values, a fixed key order, and no skipversion key while
// SkipVersion is empty. It also shows firstrun written as false, although broken_mid_value shows
// the default is something other than false, so any save writes false.
TEST(SettingsWrite, DefaultsWithTheIconAt812And450GiveTheKnownFile)
{
    Settings s;
    s.FloatX = 812;
    s.FloatY = 450;
    EXPECT_EQ(
        SettingsFileText(s),
        "\xEF\xBB\xBF"
        R"({"connection":{"turnoff":true,"usbquality":4,"wifiquality":2},"control":{"navigationbar":true},)"
        R"("general":{"stayontop":false,"showfloatingicon":true},"floatform":{"x":812,"y":450},"firstrun":false})");
}

// The non-ASCII bytes are written through unchanged and only the quotes are escaped. With no
// position stored, the unset position is written as -1, -1.
TEST(SettingsWrite, SkipVersionStandsBetweenTheIconAndFirstRunAndKeepsItsCharacters)
{
    Settings s;
    s.SkipVersion = "1.6 \xE6\x96\xB0 \"beta\"";
    const std::string text = SettingsFileText(s);
    EXPECT_NE(text.find(R"("floatform":{"x":-1,"y":-1},"skipversion":"1.6 )"
                        "\xE6\x96\xB0"
                        R"( \"beta\"","firstrun":false})"),
              std::string::npos)
        << text;
}

// ASSERT rather than EXPECT: if the written text did not parse whole, comparing the half-read
// result would mean nothing.
TEST(SettingsWrite, WhatIsWrittenReadsBackTheSame)
{
    Settings s{false, 0, 8, false, true, false, 3, 4, "2.0", false};
    nlohmann::ordered_json document;
    ASSERT_TRUE(ParseKeepingPrefix(SettingsFileText(s), document));
    EXPECT_EQ(SettingsFromDocument(document), s);
}

namespace {
// x and y are 64-bit so that a stored value beyond int range, as in BeyondIntRange, can reach
// PlaceFloatForm.
struct PlacementCase {
    const char *name;
    std::int64_t x, y;
    DisplayBounds display;
    FloatPosition expected;
};
} // namespace

class FloatPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(FloatPlacementTest, StoredPositionIsKeptOnlyWhenTheIconFitsTheDisplay)
{
    const PlacementCase &c = GetParam();
    // The arguments 38 and 68 are the icon's width and height, as the limits in the table show:
    // 1920 − 38 = 1882 and 1080 − 68 = 1012. The fallback on both displays shown sits 88 left of
    // the right edge and 218 above the bottom, for example 3840 − 88 = 3752.
    const FloatPosition placed = PlaceFloatForm(c.x, c.y, c.display, 38, 68);
    EXPECT_EQ(placed.X, c.expected.X);
    EXPECT_EQ(placed.Y, c.expected.Y);
}

// On a 1920 x 1080 display the icon fits up to (1882, 1012); the default sits at (1832, 862).
INSTANTIATE_TEST_SUITE_P(
    Positions, FloatPlacementTest,
    testing::Values(PlacementCase{"NeitherStored", -1, -1, {0, 0, 1920, 1080}, {1832, 862}},
                    PlacementCase{"XUnset", -1, 300, {0, 0, 1920, 1080}, {1832, 862}},
                    PlacementCase{"YUnset", 300, -1, {0, 0, 1920, 1080}, {1832, 862}},
                    PlacementCase{"TopLeftCorner", 0, 0, {0, 0, 1920, 1080}, {0, 0}},
                    PlacementCase{"LastFittingPoint", 1882, 1012, {0, 0, 1920, 1080}, {1882, 1012}},
                    PlacementCase{"OnePastRightEdge", 1883, 500, {0, 0, 1920, 1080}, {1832, 862}},
                    PlacementCase{"OnePastBottomEdge", 500, 1013, {0, 0, 1920, 1080}, {1832, 862}},
                    PlacementCase{"LeftOfDisplay", -2, 10, {0, 0, 1920, 1080}, {1832, 862}},
                    PlacementCase{"BeyondIntRange", 5000000000LL, 10, {0, 0, 1920, 1080}, {1832, 862}},
                    PlacementCase{"OffTheSecondDisplay", 812, 450, {1920, 0, 3840, 1080}, {3752, 862}},
                    PlacementCase{"OnTheSecondDisplay", 2000, 10, {1920, 0, 3840, 1080}, {2000, 10}},
                    PlacementCase{"DisplayLeftOfAndAbove", -100, -50, {-1280, -200, 0, 824}, {-100, -50}}),
    [](const testing::TestParamInfo<PlacementCase> &param) { return std::string(param.param.name); });
