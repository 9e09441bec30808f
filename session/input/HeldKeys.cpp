/*
 * Pairs each key's release with what its press sent, keyed by native scan code, so a layout that
 * reports another key on release cannot leave a key down on the phone. StrokesOf converts events
 * through KeyStrokesOf and keeps the map current, and ReleaseAll empties it.
 */
#include "session/input/HeldKeys.h"

#include "session/input/KeyTables.h"

#include <QtGui/QKeyEvent>

namespace pivrel {
namespace {

bool IsModifierKey(std::uint16_t vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

// The modifiers after a release: a modifier key's own release holds it no longer.
ShiftState ShiftAfterRelease(std::uint16_t vk, Qt::KeyboardModifiers modifiers)
{
    // Each line drops a modifier when the key let go is that modifier itself; releasing VK_SHIFT,
    // for example, clears ShiftModifier.
    modifiers.setFlag(Qt::ShiftModifier, modifiers.testFlag(Qt::ShiftModifier) && vk != VK_SHIFT);
    modifiers.setFlag(Qt::ControlModifier, modifiers.testFlag(Qt::ControlModifier) && vk != VK_CONTROL);
    modifiers.setFlag(Qt::AltModifier, modifiers.testFlag(Qt::AltModifier) && vk != VK_MENU);
    return ShiftStateOf(modifiers);
}

} // namespace

std::vector<KeyStroke> HeldKeys::StrokesOf(const QKeyEvent &event)
{
    const std::uint32_t scanCode = event.nativeScanCode();
    const bool press = event.type() == QEvent::KeyPress;
    // Without a scan code, a press and its release cannot be paired. An auto-repeat release goes
    // through KeyStrokesOf, which yields nothing for it.
    if (scanCode == 0 || (!press && event.isAutoRepeat()))
        return KeyStrokesOf(event);
    const auto held = held_.find(scanCode);
    if (press) {
        // A fresh press, or a repeat whose first press was missed, is converted anew and replaces
        // the stored entry.
        if (held != held_.end() && event.isAutoRepeat())
            return held->second;
        std::vector<KeyStroke> strokes = KeyStrokesOf(event);
        held_[scanCode] = strokes;
        return strokes;
    }
    // The press went elsewhere (into an input method's composition, or to
    // another window): the phone got nothing to release, yet another key came.
    if (held == held_.end())
        return {KeyStroke{false, 0, 0, ShiftStateOf(event.modifiers())}};
    std::vector<KeyStroke> releases = std::move(held->second);
    held_.erase(held);
    for (KeyStroke &stroke : releases) {
        const ShiftState pressed = stroke.shift;
        stroke.down = false;
        stroke.shift = ShiftAfterRelease(stroke.key, event.modifiers());
        // Shift that the press lacked stays off on the release too. KeyStrokesOf drops it for a
        // German Shift+7, for instance.
        if (!pressed.Contains(ssShift) && stroke.shift.Contains(ssShift))
            stroke.shift.Bits = static_cast<std::uint16_t>(stroke.shift.Bits & ~ssShift);
    }
    return releases;
}

std::vector<KeyStroke> HeldKeys::ReleaseAll()
{
    std::vector<KeyStroke> releases;
    for (auto &[scanCode, strokes] : held_) {
        for (KeyStroke stroke : strokes) {
            if (IsModifierKey(stroke.key))
                continue;
            stroke.down = false;
            releases.push_back(stroke);
        }
    }
    held_.clear();
    return releases;
}

} // namespace pivrel
