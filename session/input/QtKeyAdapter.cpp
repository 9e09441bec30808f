/*
 * Converts Qt key events and committed input-method text into KeyStrokes, each holding a Windows
 * virtual-key code, a character and the modifiers after the event. VirtualKeyOf tries the numeric
 * pad first, then a shifted symbol mapped back to its US key, then the plain key. KeyStrokesOf
 * also corrects the modifiers for a modifier key's own event, and for layouts whose Shift gives a
 * character a US keyboard types unshifted.
 */
#include "session/input/QtKeyAdapter.h"

#include <QtGui/QKeyEvent>

namespace pivrel {

namespace {

// Pad digits Key_0..Key_9 give 96..105. A 0 result, for a key the pad lacks, lets VirtualKeyOf
// fall through to the other lookups.
std::uint16_t KeypadKeyOf(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<std::uint16_t>(96 + (qtKey - Qt::Key_0));
    switch (qtKey) {
    case Qt::Key_Asterisk:
        return 106;
    case Qt::Key_Plus:
        return 107;
    case Qt::Key_Minus:
        return 109;
    // Windows reports the pad's decimal key as such whatever character the layout gives it.
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return 110;
    case Qt::Key_Slash:
        return 111;
    default:
        return 0;
    }
}

// Symbols Qt reports for Shift + a key of the US layout, by that key.
std::uint16_t ShiftedSymbolKeyOf(int qtKey)
{
    // Each symbol gives the virtual-key code of the key that carries it unshifted on a US
    // keyboard; Key_Exclam, on the '1' key, gives 49.
    switch (qtKey) {
    case Qt::Key_ParenRight:
        return 48;
    case Qt::Key_Exclam:
        return 49;
    case Qt::Key_At:
        return 50;
    case Qt::Key_NumberSign:
        return 51;
    case Qt::Key_Dollar:
        return 52;
    case Qt::Key_Percent:
        return 53;
    case Qt::Key_AsciiCircum:
        return 54;
    case Qt::Key_Ampersand:
        return 55;
    case Qt::Key_Asterisk:
        return 56;
    case Qt::Key_ParenLeft:
        return 57;
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_Plus:
        return 187;
    case Qt::Key_Less:
        return 188;
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_Greater:
        return 190;
    case Qt::Key_Question:
        return 191;
    case Qt::Key_AsciiTilde:
        return 192;
    case Qt::Key_BraceLeft:
        return 219;
    case Qt::Key_Bar:
        return 220;
    case Qt::Key_BraceRight:
        return 221;
    case Qt::Key_QuoteDbl:
        return 222;
    default:
        return 0;
    }
}

// Letters give 65..90, digits 48..57 and F1..F24 112..135, relying on Qt numbering each run
// consecutively. Pairs such as Return and Enter share one code.
std::uint16_t PlainKeyOf(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<std::uint16_t>(65 + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<std::uint16_t>(48 + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(112 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Print:
    case Qt::Key_SysReq:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return 91;
    case Qt::Key_Super_R:
        return 92;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    case Qt::Key_Semicolon:
        return 186;
    case Qt::Key_Equal:
        return 187;
    case Qt::Key_Comma:
        return 188;
    case Qt::Key_Minus:
        return 189;
    case Qt::Key_Period:
        return 190;
    case Qt::Key_Slash:
        return 191;
    case Qt::Key_QuoteLeft:
        return 192;
    case Qt::Key_BracketLeft:
        return 219;
    case Qt::Key_Backslash:
        return 220;
    case Qt::Key_BracketRight:
        return 221;
    case Qt::Key_Apostrophe:
        return 222;
    default:
        return 0;
    }
}

// Qt reports the modifiers held before a modifier key's own event.
Qt::KeyboardModifiers ModifiersAfter(const QKeyEvent &event)
{
    Qt::KeyboardModifiers modifiers = event.modifiers();
    Qt::KeyboardModifier own = Qt::NoModifier;
    // Only Shift, Ctrl and Alt change their own flag; any other key's modifiers are returned as Qt
    // gave them.
    switch (event.key()) {
    case Qt::Key_Shift:
        own = Qt::ShiftModifier;
        break;
    case Qt::Key_Control:
        own = Qt::ControlModifier;
        break;
    case Qt::Key_Alt:
        own = Qt::AltModifier;
        break;
    default:
        return modifiers;
    }
    // The flag is set on the press and cleared on the release, so pressing Shift reports Shift
    // held and releasing it reports it gone.
    modifiers.setFlag(own, event.type() == QEvent::KeyPress);
    return modifiers;
}

// Keys a US keyboard types a character with, without Shift: digits and punctuation.
bool IsUsCharacterKey(std::uint16_t vk)
{
    // Letters are left out, so Shift+A keeps its Shift.
    return (vk >= 48 && vk <= 57) || (vk >= 186 && vk <= 192) || (vk >= 219 && vk <= 222);
}

// Shift held, and the layout still gave a character that a US keyboard types
// without Shift ('/' from Shift+7 on a German keyboard, digits on AZERTY).
bool ShiftGaveUnshiftedCharacter(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // A German Shift+7 reports Key_Slash. It is no shifted US symbol and its plain code 191 is a
    // punctuation key, so this is true. On the keypad it is false.
    return modifiers.testFlag(Qt::ShiftModifier) && !modifiers.testFlag(Qt::KeypadModifier) &&
           ShiftedSymbolKeyOf(qtKey) == 0 && IsUsCharacterKey(PlainKeyOf(qtKey));
}

// Drops C0 controls, DEL and the C1 controls 0x80..0x9F.
bool IsTypedCharacter(char32_t ch) { return ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0); }

void AppendCharacters(std::vector<KeyStroke> &strokes, const QString &text, bool down, ShiftState shift)
{
    for (const char32_t ch : text.toUcs4())
        if (IsTypedCharacter(ch))
            strokes.push_back({down, 0, ch, shift});
}

} // namespace

ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers)
{
    ShiftState state;
    if (modifiers.testFlag(Qt::ShiftModifier))
        state |= ssShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        state |= ssCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        state |= ssAlt;
    return state;
}

std::uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // The keypad goes first so pad operators keep their own codes: a pad '*' with Shift held gives
    // 106 rather than 56, the '8' key.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const std::uint16_t vk = KeypadKeyOf(qtKey))
            return vk;
    }
    // Shifted symbols are mapped only with Shift held. Without it, Key_Plus falls to PlainKeyOf,
    // which has no entry for it and gives 0.
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        if (const std::uint16_t vk = ShiftedSymbolKeyOf(qtKey))
            return vk;
    }
    return PlainKeyOf(qtKey);
}

std::vector<KeyStroke> KeyStrokesOf(const QKeyEvent &event)
{
    std::vector<KeyStroke> strokes;
    const bool down = event.type() == QEvent::KeyPress;
    if (!down && event.isAutoRepeat())
        return strokes;
    Qt::KeyboardModifiers after = ModifiersAfter(event);
    // The phone's US key map would make another character of the key with Shift: send it without.
    if (ShiftGaveUnshiftedCharacter(event.key(), event.modifiers()))
        after.setFlag(Qt::ShiftModifier, false);
    const ShiftState shift = ShiftStateOf(after);
    // The lookup uses the modifiers Qt reported, not the corrected ones. A German Shift+7 thus
    // still resolves to 191 while its stroke goes without Shift.
    if (const std::uint16_t vk = VirtualKeyOf(event.key(), event.modifiers())) {
        const QList<uint> chars = event.text().toUcs4();
        // A key with a code carries at most the first typed character of its text; control text
        // gives 0.
        const char32_t ch = chars.isEmpty() || !IsTypedCharacter(chars.front()) ? 0 : chars.front();
        strokes.push_back({down, vk, ch, shift});
        return strokes;
    }
    // A key without a code sends each typed character as a key-0 stroke; empty text sends nothing.
    AppendCharacters(strokes, event.text(), down, shift);
    return strokes;
}

std::vector<KeyStroke> KeyStrokesOfCommittedText(const QString &text, Qt::KeyboardModifiers modifiers)
{
    std::vector<KeyStroke> strokes;
    const ShiftState shift = ShiftStateOf(modifiers);
    // Each committed character is pressed and released at once. Control characters are skipped, so
    // text made only of them gives no strokes.
    for (const char32_t ch : text.toUcs4()) {
        if (!IsTypedCharacter(ch))
            continue;
        strokes.push_back({true, 0, ch, shift});
        strokes.push_back({false, 0, ch, shift});
    }
    return strokes;
}

} // namespace pivrel
