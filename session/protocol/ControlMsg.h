#pragma once

#include "session/protocol/AndroidInput.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pivrel {

// Type of a control message; the value is the message's first byte on the wire.
enum Tcontrol_msg_type : std::uint8_t {
    CONTROL_MSG_TYPE_INJECT_KEYCODE = 0,
    CONTROL_MSG_TYPE_INJECT_TEXT = 1,
    CONTROL_MSG_TYPE_INJECT_TOUCH_EVENT = 2,
    CONTROL_MSG_TYPE_INJECT_SCROLL_EVENT = 3,
    CONTROL_MSG_TYPE_BACK_OR_SCREEN_ON = 4,
    CONTROL_MSG_TYPE_EXPAND_NOTIFICATION_PANEL = 5,
    CONTROL_MSG_TYPE_COLLAPSE_NOTIFICATION_PANEL = 6,
    CONTROL_MSG_TYPE_GET_CLIPBOARD = 7,
    CONTROL_MSG_TYPE_SET_CLIPBOARD = 8,
    CONTROL_MSG_TYPE_SET_SCREEN_POWER_MODE = 9,
    CONTROL_MSG_TYPE_ROTATE_DEVICE = 10,
};

// Frame size in phone pixels that a position refers to.
struct TMsgsize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct MsgPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct TMsgposition {
    TMsgsize screen_size;
    MsgPoint point; // phone pixels
};

// One control message. Only the fields of `msgtype` are meaningful; the rest stay at
// their defaults. Texts are UTF-8 and owned by the message: it is move-only, so a
// text lives in exactly one place (the producer, a queue slot, or the encoder) and is
// released when that holder lets go of it. Build messages with the factories below.
struct Tcontrol_msg {
    Tcontrol_msg_type msgtype = CONTROL_MSG_TYPE_INJECT_KEYCODE;

    // CONTROL_MSG_TYPE_INJECT_KEYCODE
    Tandroid_keyevent_action actionik = AKEY_EVENT_ACTION_DOWN;
    Tandroid_keycode keycode = AKEYCODE_UNKNOWN;
    std::uint32_t msgrepeat = 0;
    std::uint32_t metastate = 0; // Tandroid_metastate bits

    // CONTROL_MSG_TYPE_INJECT_TEXT
    std::string textit;

    // CONTROL_MSG_TYPE_INJECT_TOUCH_EVENT
    Tandroid_motionevent_action actionite = AMOTION_EVENT_ACTION_DOWN;
    std::uint8_t buttons = 0; // Tandroid_motionevent_buttons
    std::uint64_t pointer_id = 0;
    TMsgposition positionite;
    float pressure = 0.0f; // 0.0 to 1.0

    // CONTROL_MSG_TYPE_INJECT_SCROLL_EVENT
    TMsgposition positionise;
    std::int32_t hscroll = 0;
    std::int32_t vscroll = 0;

    // CONTROL_MSG_TYPE_SET_CLIPBOARD
    std::string textsc;
    bool paste = false;

    // CONTROL_MSG_TYPE_SET_SCREEN_POWER_MODE
    Tscreen_power_mode mode = SCREEN_POWER_MODE_OFF;

    Tcontrol_msg() = default;
    Tcontrol_msg(Tcontrol_msg &&) noexcept = default;
    Tcontrol_msg &operator=(Tcontrol_msg &&) noexcept = default;
    Tcontrol_msg(const Tcontrol_msg &) = delete;
    Tcontrol_msg &operator=(const Tcontrol_msg &) = delete;

    // msgrepeat is always 0 as sent.
    static Tcontrol_msg InjectKeycode(Tandroid_keyevent_action action, Tandroid_keycode keycode,
                                      std::uint32_t metastate);
    // The text is copied; the encoder sends it up to its first NUL character.
    static Tcontrol_msg InjectText(std::string_view utf8);
    static Tcontrol_msg InjectTouchEvent(Tandroid_motionevent_action action, std::uint64_t pointerId,
                                         TMsgposition position, float pressure, std::uint8_t buttons);
    static Tcontrol_msg InjectScrollEvent(TMsgposition position, std::int32_t hscroll, std::int32_t vscroll);
    static Tcontrol_msg SetClipboard(std::string_view utf8, bool paste);
    static Tcontrol_msg SetScreenPowerMode(Tscreen_power_mode mode);
    // For the types that carry no fields (back or screen on, the panels, get clipboard, rotate).
    static Tcontrol_msg OfType(Tcontrol_msg_type type);
};

} // namespace pivrel
