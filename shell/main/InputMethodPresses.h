#pragma once

#include "platform/window/RawKeyEvents.h"

#include <cstdint>
#include <deque>

namespace pivrel {

// Which key presses an input method took: the window system's raw key events,
// in order, matched against the key events the toolkit delivers. A raw press
// that a later delivered event overtook never arrived as a key event (a dead
// key, or the key that completed a composition). User-interface thread only.
class InputMethodPresses {
public:
    void Raw(const RawKeyEvents::Event &event);

    // A key event the toolkit delivered, by its native scan code and time
    // stamp; true when a raw press before it went to the input method. An
    // event seen again (passed on to a parent) matches nothing.
    bool Delivered(bool press, std::uint32_t scanCode, std::uint32_t time);

private:
    std::deque<RawKeyEvents::Event> raw_; // not yet delivered, oldest first
};

} // namespace pivrel
