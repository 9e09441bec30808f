/*
 * Checks the three key table lookups against tables written out by hand: every 16-bit virtual key
 * against the Android keycode map, characters below 0x3000 against the virtual key map, and
 * modifier bits against meta-state values. Each lookup is expected to leave its output untouched
 * when it finds nothing.
 */
#include "session/input/KeyTables.h"

#include <gtest/gtest.h>

#include <map>

using namespace pivrel;

namespace {

// The whole table, written out independently of the ranges in the code.
std::map<std::uint16_t, int> ExpectedKeyTable()
{
    // Entries outside the four runs that the loops below add. The runs keep a fixed offset, e.g.
    // VK 65 + i becomes 29 + i, so VK 70 gives 34.
    std::map<std::uint16_t, int> t = {
        {8, 67},    {9, 61},    {13, 66},   {27, 111},  {32, 62},   {45, 124},  {46, 112},  {16, 59},  {17, 113},
        {18, 57},   {20, 115},  {91, 117},  {92, 118},  {93, 82},   {144, 143}, {145, 116}, {19, 121}, {44, 120},
        {33, 92},   {34, 93},   {35, 123},  {36, 122},  {37, 21},   {38, 19},   {39, 22},   {40, 20},  {106, 155},
        {107, 157}, {108, 159}, {109, 156}, {110, 158}, {111, 154}, {186, 74},  {187, 70},  {188, 55}, {189, 69},
        {190, 56},  {191, 76},  {192, 68},  {219, 71},  {220, 73},  {221, 72},  {222, 75},
    };
    for (int i = 0; i < 10; ++i) {
        t[static_cast<std::uint16_t>(48 + i)] = 7 + i;
        t[static_cast<std::uint16_t>(96 + i)] = 144 + i;
    }
    for (int i = 0; i < 26; ++i)
        t[static_cast<std::uint16_t>(65 + i)] = 29 + i;
    for (int i = 0; i < 12; ++i)
        t[static_cast<std::uint16_t>(112 + i)] = 131 + i;
    return t;
}

TEST(VKToAndroidKeycode, MapsExactlyTheTablesKeys)
{
    const std::map<std::uint16_t, int> expected = ExpectedKeyTable();
    // The 43 listed entries plus 10 + 10 + 26 + 12 from the loops make 101. A smaller size would
    // mean two keys collided, so one expectation had silently replaced another.
    ASSERT_EQ(expected.size(), 101u);
    // The counter is 32-bit because a 16-bit one would wrap from 0xFFFF to 0 and the loop would
    // never end.
    for (std::uint32_t vk = 0; vk <= 0xFFFF; ++vk) {
        // Preset to AKEYCODE_UNKNOWN so that a miss which still writes a code is caught.
        Tandroid_keycode code = AKEYCODE_UNKNOWN;
        const bool found = VKToAndroidKeycode(static_cast<std::uint16_t>(vk), code);
        const auto it = expected.find(static_cast<std::uint16_t>(vk));
        if (it == expected.end()) {
            EXPECT_FALSE(found) << "vk " << vk;
            EXPECT_EQ(code, AKEYCODE_UNKNOWN) << "code written for vk " << vk;
        } else {
            EXPECT_TRUE(found) << "vk " << vk;
            EXPECT_EQ(code, it->second) << "vk " << vk;
        }
    }
}

TEST(CharToVK, MapsExactlyTheTablesCharacters)
{
    std::map<char32_t, std::uint16_t> expected = {
        {U' ', 32},  {U'\'', 222}, {U'*', 106}, {U'+', 107}, {U',', 188},  {U'-', 189}, {U'.', 190},
        {U'/', 191}, {U';', 186},  {U'=', 187}, {U'[', 219}, {U'\\', 220}, {U']', 221}, {U'`', 192},
    };
    for (char32_t c = U'0'; c <= U'9'; ++c)
        expected[c] = static_cast<std::uint16_t>(c);
    for (char32_t c = U'A'; c <= U'Z'; ++c) {
        expected[c] = static_cast<std::uint16_t>(c);
        expected[c + 32] = static_cast<std::uint16_t>(c);
    }
    // 14 listed characters, 10 digits and 26 letters in both cases give 76. Lower case maps to the
    // same key as upper case, e.g. U'a' (65 + 32) maps to 65.
    ASSERT_EQ(expected.size(), 76u);
    for (char32_t ch = 0; ch < 0x3000; ++ch) {
        // 0xBEEF is held by no expected entry, so any write on a miss shows.
        std::uint16_t vk = 0xBEEF;
        const bool found = CharToVK(ch, vk);
        const auto it = expected.find(ch);
        if (it == expected.end()) {
            EXPECT_FALSE(found) << "char " << static_cast<std::uint32_t>(ch);
            EXPECT_EQ(vk, 0xBEEF) << "vk written for char " << static_cast<std::uint32_t>(ch);
        } else {
            EXPECT_TRUE(found);
            EXPECT_EQ(vk, it->second) << "char " << static_cast<std::uint32_t>(ch);
        }
    }
}

TEST(MetaStateOf, SetsTheOnAndLeftBitsOfEachModifier)
{
    struct Case {
        std::uint16_t bits;
        std::uint32_t meta;
    };
    const Case cases[] = {
        {0, 0},
        {ssShift, 0x41},
        {ssCtrl, 0x3000},
        {ssAlt, 0x12},
        {ssShift | ssCtrl | ssAlt, 0x3053},
        {ssLeft | ssDouble | ssTouch, 0}, // buttons and event kinds add nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(MetaStateOf(ShiftState{c.bits}), c.meta) << "bits " << c.bits;
}

} // namespace
