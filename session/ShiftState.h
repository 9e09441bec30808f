#pragma once

#include <cstdint>

namespace pivrel {

// Mouse button of a press or release on the image control.
enum class MouseButton { mbLeft, mbRight, mbMiddle };

// Modifier keys, held buttons and event kinds that come with an input event.
enum ShiftFlag : std::uint16_t {
    ssShift = 1 << 0,
    ssAlt = 1 << 1,
    ssCtrl = 1 << 2,
    ssLeft = 1 << 3,
    ssRight = 1 << 4,
    ssMiddle = 1 << 5,
    ssDouble = 1 << 6, // second press of a double click
    ssTouch = 1 << 7,  // a mouse event the platform made from a touch contact
};

// A set of ShiftFlag values.
struct ShiftState {
    std::uint16_t Bits = 0;
    bool Contains(ShiftFlag flag) const { return (Bits & flag) != 0; }
    ShiftState &operator|=(ShiftFlag flag)
    {
        Bits = static_cast<std::uint16_t>(Bits | flag);
        return *this;
    }
};

} // namespace pivrel
