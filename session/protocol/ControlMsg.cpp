/*
 * Builds control messages by type. Each factory starts from OfType, which default-constructs a
 * message and sets only its type, then fills just the fields that type carries and returns the
 * message by move. Every other field keeps its default, so a message never carries stale values
 * from another type.
 */
#include "session/protocol/ControlMsg.h"

namespace pivrel {

Tcontrol_msg Tcontrol_msg::InjectKeycode(Tandroid_keyevent_action action, Tandroid_keycode keycode,
                                         std::uint32_t metastate)
{
    // msgrepeat has no parameter here and stays at its default 0.
    Tcontrol_msg msg = OfType(CONTROL_MSG_TYPE_INJECT_KEYCODE);
    msg.actionik = action;
    msg.keycode = keycode;
    msg.metastate = metastate;
    return msg;
}

Tcontrol_msg Tcontrol_msg::InjectText(std::string_view utf8)
{
    Tcontrol_msg msg = OfType(CONTROL_MSG_TYPE_INJECT_TEXT);
    // assign copies the viewed bytes, NULs included, into the message's own string, so the
    // caller's buffer may go away after return.
    msg.textit.assign(utf8);
    return msg;
}

Tcontrol_msg Tcontrol_msg::InjectTouchEvent(Tandroid_motionevent_action action, std::uint64_t pointerId,
                                            TMsgposition position, float pressure, std::uint8_t buttons)
{
    Tcontrol_msg msg = OfType(CONTROL_MSG_TYPE_INJECT_TOUCH_EVENT);
    msg.actionite = action;
    // Stored exactly as given: the factory checks neither the pointer id nor whether pressure lies
    // in 0.0 to 1.0.
    msg.pointer_id = pointerId;
    msg.positionite = position;
    msg.pressure = pressure;
    msg.buttons = buttons;
    return msg;
}

Tcontrol_msg Tcontrol_msg::InjectScrollEvent(TMsgposition position, std::int32_t hscroll, std::int32_t vscroll)
{
    Tcontrol_msg msg = OfType(CONTROL_MSG_TYPE_INJECT_SCROLL_EVENT);
    msg.positionise = position;
    msg.hscroll = hscroll;
    msg.vscroll = vscroll;
    return msg;
}

Tcontrol_msg Tcontrol_msg::SetClipboard(std::string_view utf8, bool paste)
{
    Tcontrol_msg msg = OfType(CONTROL_MSG_TYPE_SET_CLIPBOARD);
    msg.textsc.assign(utf8);
    msg.paste = paste;
    return msg;
}

Tcontrol_msg Tcontrol_msg::SetScreenPowerMode(Tscreen_power_mode mode)
{
    Tcontrol_msg msg = OfType(CONTROL_MSG_TYPE_SET_SCREEN_POWER_MODE);
    msg.mode = mode;
    return msg;
}

Tcontrol_msg Tcontrol_msg::OfType(Tcontrol_msg_type type)
{
    // The message is move-only, so each factory hands this local on by move and never copies it.
    Tcontrol_msg msg;
    msg.msgtype = type;
    return msg;
}

} // namespace pivrel
