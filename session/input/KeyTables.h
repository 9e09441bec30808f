#pragma once

#include "session/ShiftState.h"
#include "session/protocol/AndroidInput.h"

#include <cstdint>

namespace pivrel {

// Windows virtual-key codes the keyboard handling treats on its own.
enum VirtualKey : std::uint16_t {
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18, // Alt
    VK_C = 67,
    VK_V = 86,
    VK_X = 88,
    VK_LWIN = 91,
    VK_RWIN = 92,
    VK_PROCESSKEY = 229, // an input method is processing the key
};

// Android key code of a Windows virtual-key code (101 keys). False, and code
// untouched, for any other code.
bool VKToAndroidKeycode(std::uint16_t vk, Tandroid_keycode &code);

// Virtual-key code of a typed character: letters of either case, digits, space
// and the US keyboard's unshifted punctuation, plus '*' and '+' of the numeric
// pad (76 characters). False, and vk untouched, for any other character.
bool CharToVK(char32_t ch, std::uint16_t &vk);

// Android meta-state bits of a key message for the modifiers held.
std::uint32_t MetaStateOf(ShiftState state);

} // namespace pivrel
