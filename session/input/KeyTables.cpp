/*
 * Translates Windows virtual-key codes and typed characters into the phone's Android key codes and
 * modifier bits. A 256-entry table is built at compile time from single entries and consecutive
 * ranges, and VKToAndroidKeycode reads it. CharToVK gives the virtual-key code of a character's
 * key, so a character can be sent as a key through that same table.
 */
#include "session/input/KeyTables.h"

#include <array>
#include <utility>

namespace pivrel {

namespace {

// Every virtual-key code is below 256; 0 marks a code without an Android key.
using KeyTable = std::array<std::uint16_t, 256>;

// Fills consecutive codes. With firstVk 65, lastVk 90 and firstCode AKEYCODE_A (29), vk 90 gets 29
// + 25 = 54, which is AKEYCODE_Z.
constexpr void PutRange(KeyTable &table, int firstVk, int lastVk, int firstCode)
{
    for (int vk = firstVk; vk <= lastVk; ++vk)
        table[vk] = static_cast<std::uint16_t>(firstCode + (vk - firstVk));
}

constexpr KeyTable BuildKeyTable()
{
    // Value-initialised, so every code left out of the lists below stays 0 and has no Android key.
    KeyTable t{};
    constexpr std::pair<int, Tandroid_keycode> single[] = {
        // editing
        {8, AKEYCODE_DEL},
        {9, AKEYCODE_TAB},
        {13, AKEYCODE_ENTER},
        {27, AKEYCODE_ESCAPE},
        {32, AKEYCODE_SPACE},
        {45, AKEYCODE_INSERT},
        {46, AKEYCODE_FORWARD_DEL},
        // modifiers and locks
        {16, AKEYCODE_SHIFT_LEFT},
        {17, AKEYCODE_CTRL_LEFT},
        {18, AKEYCODE_ALT_LEFT},
        {20, AKEYCODE_CAPS_LOCK},
        {91, AKEYCODE_META_LEFT},
        {92, AKEYCODE_META_RIGHT},
        {93, AKEYCODE_MENU},
        {144, AKEYCODE_NUM_LOCK},
        {145, AKEYCODE_SCROLL_LOCK},
        // system
        {19, AKEYCODE_BREAK},
        {44, AKEYCODE_SYSRQ},
        // navigation
        {33, AKEYCODE_PAGE_UP},
        {34, AKEYCODE_PAGE_DOWN},
        {35, AKEYCODE_MOVE_END},
        {36, AKEYCODE_MOVE_HOME},
        {37, AKEYCODE_DPAD_LEFT},
        {38, AKEYCODE_DPAD_UP},
        {39, AKEYCODE_DPAD_RIGHT},
        {40, AKEYCODE_DPAD_DOWN},
        // numeric pad operators
        {106, AKEYCODE_NUMPAD_MULTIPLY},
        {107, AKEYCODE_NUMPAD_ADD},
        {108, AKEYCODE_NUMPAD_COMMA},
        {109, AKEYCODE_NUMPAD_SUBTRACT},
        {110, AKEYCODE_NUMPAD_DOT},
        {111, AKEYCODE_NUMPAD_DIVIDE},
        // punctuation
        {186, AKEYCODE_SEMICOLON},
        {187, AKEYCODE_EQUALS},
        {188, AKEYCODE_COMMA},
        {189, AKEYCODE_MINUS},
        {190, AKEYCODE_PERIOD},
        {191, AKEYCODE_SLASH},
        {192, AKEYCODE_GRAVE},
        {219, AKEYCODE_LEFT_BRACKET},
        {220, AKEYCODE_BACKSLASH},
        {221, AKEYCODE_RIGHT_BRACKET},
        {222, AKEYCODE_APOSTROPHE},
    };
    for (const auto &[vk, code] : single)
        t[vk] = code;
    // The ranges do not overlap the single entries. Digits 48..57 give 7..16, numpad 96..105 give
    // 144..153, and F1..F12 at 112..123 give 131..142.
    PutRange(t, 48, 57, AKEYCODE_0);
    PutRange(t, 65, 90, AKEYCODE_A);
    PutRange(t, 96, 105, AKEYCODE_NUMPAD_0);
    PutRange(t, 112, 123, AKEYCODE_F1);
    return t;
}

constexpr KeyTable kKeyTable = BuildKeyTable();

} // namespace

bool VKToAndroidKeycode(std::uint16_t vk, Tandroid_keycode &code)
{
    // The size check bounds a 16-bit code to the 256-entry table. A 0 entry means no mapping,
    // which is also AKEYCODE_UNKNOWN's value.
    if (vk >= kKeyTable.size() || kKeyTable[vk] == 0)
        return false;
    code = static_cast<Tandroid_keycode>(kKeyTable[vk]);
    return true;
}

std::uint32_t MetaStateOf(ShiftState state)
{
    // Every modifier held is reported as its left-side key.
    std::uint32_t meta = AMETA_NONE;
    if (state.Contains(ssShift))
        meta |= AMETA_SHIFT_ON | AMETA_SHIFT_LEFT_ON;
    if (state.Contains(ssCtrl))
        meta |= AMETA_CTRL_ON | AMETA_CTRL_LEFT_ON;
    if (state.Contains(ssAlt))
        meta |= AMETA_ALT_ON | AMETA_ALT_LEFT_ON;
    return meta;
}

bool CharToVK(char32_t ch, std::uint16_t &vk)
{
    // Digits and capital letters have virtual-key codes equal to their ASCII values. Lowercase
    // letters are moved up to the capitals, so 'q' (113) gives 81, the code of 'Q'.
    if ((ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'Z')) {
        vk = static_cast<std::uint16_t>(ch);
        return true;
    }
    if (ch >= U'a' && ch <= U'z') {
        vk = static_cast<std::uint16_t>(ch - U'a' + U'A');
        return true;
    }
    // Each punctuation mark gets the code of its key in the table above. '*' and '+' take the
    // numeric pad's 106 and 107, which map to AKEYCODE_NUMPAD_MULTIPLY and AKEYCODE_NUMPAD_ADD.
    switch (ch) {
    case U' ':
        vk = 32;
        return true;
    case U'\'':
        vk = 222;
        return true;
    case U'*':
        vk = 106;
        return true;
    case U'+':
        vk = 107;
        return true;
    case U',':
        vk = 188;
        return true;
    case U'-':
        vk = 189;
        return true;
    case U'.':
        vk = 190;
        return true;
    case U'/':
        vk = 191;
        return true;
    case U';':
        vk = 186;
        return true;
    case U'=':
        vk = 187;
        return true;
    case U'[':
        vk = 219;
        return true;
    case U'\\':
        vk = 220;
        return true;
    case U']':
        vk = 221;
        return true;
    case U'`':
        vk = 192;
        return true;
    default:
        return false;
    }
}

} // namespace pivrel
