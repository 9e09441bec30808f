#pragma once

#include "session/ShiftState.h"

#include <QtCore/Qt>

#include <cstdint>
#include <vector>

class QKeyEvent;
class QString;

namespace pivrel {

// One key press or release as the session's keyboard entry takes it: a
// Windows virtual-key code (0 when the event carries only a character), the
// character, and the modifiers as they are after the event.
struct KeyStroke {
    bool down = true;
    std::uint16_t key = 0;
    char32_t keyChar = 0;
    ShiftState shift;
};

ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);

// Virtual-key code of a Qt key: letters, digits, keypad, function,
// navigation and editing keys, and punctuation by its physical key on a US
// keyboard where Qt reports the shifted symbol. 0 for a key without one.
std::uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// The strokes one Qt key event stands for: none for the release half of an
// auto-repeat (repeats arrive as presses only) or for a key with neither a
// virtual-key code nor text; one per character for text without a key code.
// A key that gives, with Shift, a character a US keyboard types without it
// ('/' on a German Shift+7) goes without Shift, so the phone types that character.
std::vector<KeyStroke> KeyStrokesOf(const QKeyEvent &event);

// Text an input method committed: each character pressed and released.
std::vector<KeyStroke> KeyStrokesOfCommittedText(const QString &text, Qt::KeyboardModifiers modifiers);

} // namespace pivrel
