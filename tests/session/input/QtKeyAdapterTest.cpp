/*
 * Drives the Qt key adapter with hand-built QKeyEvents and compares the key strokes it returns
 * with expected ones. There is one parameterised case per behaviour: table keys, keypad keys,
 * layout-dependent shifted symbols, modifiers, characters without a key, auto-repeat, and events
 * that give nothing. Expected strokes are plain Stroke values whose shift is raw bits, compared
 * field by field against KeyStroke. A separate test covers committed text, which becomes a press
 * and a release per character.
 */
#include "session/input/QtKeyAdapter.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace pivrel;

namespace {

// Expected form of a KeyStroke with the shift state as raw bits, so cases can be written as brace
// lists.
struct Stroke {
    bool down;
    std::uint16_t key;
    char32_t keyChar;
    std::uint16_t shift;
};

// Mixed-type comparison so that EXPECT_TRUE can set an expected value against an actual one; shift
// is compared against Bits.
bool operator==(const Stroke &a, const KeyStroke &b)
{
    return a.down == b.down && a.key == b.key && a.keyChar == b.keyChar && a.shift == b.shift.Bits;
}

struct AdapterCase {
    const char *name;
    QEvent::Type type;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    const char16_t *text;
    bool autoRepeat;
    std::vector<Stroke> strokes;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const AdapterCase &c, std::ostream *os) { *os << c.name; }

class QtKeyAdapterTest : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(QtKeyAdapterTest, GivesTheKeyStrokes)
{
    const AdapterCase &c = GetParam();
    // The text is given as UTF-16 so that a case can hold a surrogate pair such as U+1F600, which
    // must come back as one stroke.
    const QKeyEvent event(c.type, c.qtKey, c.modifiers, QString::fromUtf16(c.text), c.autoRepeat);
    const std::vector<KeyStroke> strokes = KeyStrokesOf(event);
    // ASSERT stops the test on a count mismatch, so the loop below never indexes past c.strokes.
    ASSERT_EQ(strokes.size(), c.strokes.size());
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        EXPECT_TRUE(c.strokes[i] == strokes[i])
            << "stroke " << i << ": down " << strokes[i].down << " key " << strokes[i].key << " char "
            << static_cast<std::uint32_t>(strokes[i].keyChar) << " shift " << strokes[i].shift.Bits;
    }
}

// Short aliases keep most cases on one line.
constexpr auto Press = QEvent::KeyPress;
constexpr auto Release = QEvent::KeyRelease;
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;

// Key codes follow the table ranges: keypad 7 is 96 + 7 = 103, and F13 is 112 + 12 = 124 even
// though the key table stops at 123. A shifted symbol that the same key gives on that layout
// (slash, equals, 1) drops ssShift but keeps ssCtrl, while one that needs Shift keeps it. A
// character with no key goes with key 0. A control character alone gives nothing. A modifier's own
// event carries the state after it.
const AdapterCase kAdapterCases[] = {
    {"Letter", Press, Qt::Key_A, None, u"a", false, {{true, 65, U'a', 0}}},
    {"ShiftedLetter", Press, Qt::Key_A, Shift, u"A", false, {{true, 65, U'A', ssShift}}},
    {"CtrlLetterWithControlCharacter", Press, Qt::Key_V, Qt::ControlModifier, u"\x16", false, {{true, 86, 0, ssCtrl}}},
    {"Digit", Press, Qt::Key_7, None, u"7", false, {{true, 55, U'7', 0}}},
    {"KeypadDigit", Press, Qt::Key_7, Keypad, u"7", false, {{true, 103, U'7', 0}}},
    {"KeypadOperators", Press, Qt::Key_Asterisk, Keypad, u"*", false, {{true, 106, U'*', 0}}},
    {"KeypadDecimalComma", Press, Qt::Key_Comma, Keypad, u",", false, {{true, 110, U',', 0}}},
    {"KeypadNavigationWithNumLockOff", Press, Qt::Key_Home, Keypad, u"", false, {{true, 36, 0, 0}}},
    {"KeypadEnter", Press, Qt::Key_Enter, Keypad, u"\r", false, {{true, 13, 0, 0}}},
    {"FunctionKey", Press, Qt::Key_F12, None, u"", false, {{true, 123, 0, 0}}},
    {"FunctionKeyBeyondTheTable", Press, Qt::Key_F13, None, u"", false, {{true, 124, 0, 0}}},
    {"Navigation", Press, Qt::Key_PageDown, None, u"", false, {{true, 34, 0, 0}}},
    {"Backtab", Press, Qt::Key_Backtab, Shift, u"", false, {{true, 9, 0, ssShift}}},
    {"Punctuation", Press, Qt::Key_BracketLeft, None, u"[", false, {{true, 219, U'[', 0}}},
    {"ShiftedDigitSymbol", Press, Qt::Key_ParenRight, Shift, u")", false, {{true, 48, U')', ssShift}}},
    {"ShiftedPunctuationSymbol", Press, Qt::Key_Question, Shift, u"?", false, {{true, 191, U'?', ssShift}}},
    {"GermanShiftSevenIsSlashWithoutShift", Press, Qt::Key_Slash, Shift, u"/", false, {{true, 191, U'/', 0}}},
    {"GermanShiftZeroIsEqualsWithoutShift", Press, Qt::Key_Equal, Shift, u"=", false, {{true, 187, U'=', 0}}},
    {"AzertyShiftedDigitWithoutShift", Press, Qt::Key_1, Shift, u"1", false, {{true, 49, U'1', 0}}},
    {"CtrlKeptWhenShiftIsDropped",
     Press,
     Qt::Key_Slash,
     Shift | Qt::ControlModifier,
     u"",
     false,
     {{true, 191, 0, ssCtrl}}},
    {"ShiftKeptForNavigation", Press, Qt::Key_Left, Shift, u"", false, {{true, 37, 0, ssShift}}},
    {"UnshiftedSymbolOfAnotherLayoutIsItsCharacter", Press, Qt::Key_Less, None, u"<", false, {{true, 0, U'<', 0}}},
    {"AltGrSymbolIsItsCharacter", Press, Qt::Key_At, Qt::GroupSwitchModifier, u"@", false, {{true, 0, U'@', 0}}},
    {"ShiftPressHoldsShiftAfterwards", Press, Qt::Key_Shift, None, u"", false, {{true, 16, 0, ssShift}}},
    {"ShiftReleaseHoldsNothingAfterwards", Release, Qt::Key_Shift, Shift, u"", false, {{false, 16, 0, 0}}},
    {"CtrlReleaseKeepsShift",
     Release,
     Qt::Key_Control,
     Shift | Qt::ControlModifier,
     u"",
     false,
     {{false, 17, 0, ssShift}}},
    {"AltPress", Press, Qt::Key_Alt, None, u"", false, {{true, 18, 0, ssAlt}}},
    {"WindowsKeys", Press, Qt::Key_Super_R, None, u"", false, {{true, 92, 0, 0}}},
    {"AccentedCharacter", Release, Qt::Key_Eacute, None, u"\u00E9", false, {{false, 0, U'\u00E9', 0}}},
    {"CharacterBeyondSixteenBits", Press, Qt::Key_unknown, None, u"\U0001F600", false, {{true, 0, U'\U0001F600', 0}}},
    {"SeveralCharacters", Press, Qt::Key_unknown, None, u"ab", false, {{true, 0, U'a', 0}, {true, 0, U'b', 0}}},
    {"AutoRepeatPressIsAPress", Press, Qt::Key_A, None, u"a", true, {{true, 65, U'a', 0}}},
    {"AutoRepeatReleaseIsDropped", Release, Qt::Key_A, None, u"a", true, {}},
    {"KeyWithoutCodeOrText", Press, Qt::Key_VolumeUp, None, u"", false, {}},
    {"ControlCharacterAloneIsNotTyped", Press, Qt::Key_unknown, None, u"\x1b", false, {}},
};

// The name generator uses each case's name, so names must stay letters and digits to be valid
// gtest names.
INSTANTIATE_TEST_SUITE_P(Cases, QtKeyAdapterTest, ::testing::ValuesIn(kAdapterCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(QtKeyAdapterCommittedText, PressesAndReleasesEachCharacter)
{
    // The modifiers passed are copied onto every stroke, and é goes as its own character with key
    // 0.
    const std::vector<KeyStroke> strokes = KeyStrokesOfCommittedText(QStringLiteral("x\u00E9"), Qt::ShiftModifier);
    const std::vector<Stroke> expected = {{true, 0, U'x', ssShift},
                                          {false, 0, U'x', ssShift},
                                          {true, 0, U'\u00E9', ssShift},
                                          {false, 0, U'\u00E9', ssShift}};
    ASSERT_EQ(strokes.size(), expected.size());
    for (std::size_t i = 0; i < strokes.size(); ++i)
        EXPECT_TRUE(expected[i] == strokes[i]) << "stroke " << i;
}

} // namespace
