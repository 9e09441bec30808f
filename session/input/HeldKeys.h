#pragma once

#include "session/input/QtKeyAdapter.h"

#include <cstdint>
#include <map>
#include <vector>

class QKeyEvent;

namespace pivrel {

// What each physical key's press sent, by the key's native scan code: the
// layout may make another key of the release (Shift let go first turns a
// German "/" into "7"), yet the phone must get the release of the key it got
// pressed. User-interface thread only.
class HeldKeys {
public:
    // The strokes of one key event. A press is remembered, and an auto-repeat
    // sends what the first press sent; a release sends the press's keys and
    // characters with the release's modifiers (no Shift where the press had
    // none), and forgets them. A release whose press was not seen (an input
    // method composed with it) sends neither key nor character, but is still
    // another key between a modifier's press and release. An event without a
    // scan code (made by a program) is taken as it is.
    std::vector<KeyStroke> StrokesOf(const QKeyEvent &event);

    // The releases of every key still held, which are then forgotten; for a
    // lost focus, after which the window sees no release. Shift, Ctrl and Alt
    // hold nothing on the phone, so they are left out.
    std::vector<KeyStroke> ReleaseAll();

private:
    std::map<std::uint32_t, std::vector<KeyStroke>> held_;
};

} // namespace pivrel
