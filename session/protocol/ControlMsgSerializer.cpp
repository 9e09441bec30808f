/*
 * Encodes a control message into the fixed send buffer in big-endian wire form. The type byte goes
 * first, and then the fields of that type at fixed offsets. Text-carrying types use PutText, a
 * 32-bit length followed by the bytes, cut to a per-type limit so the whole message fits the
 * buffer. PressureToFixed16 turns a touch pressure into the 16-bit value the touch layout carries.
 */
#include "session/protocol/ControlMsgSerializer.h"

#include "platform/math/Rounding.h"
#include "platform/net/BigEndian.h"
#include "platform/text/Utf8Text.h"

#include <cstring>

namespace pivrel {
namespace {

// Length, then the bytes; the text is cut so that offset + 4 + length fits the buffer.
std::size_t PutText(std::uint8_t *out, std::string_view text, std::size_t maxBytes)
{
    // First the text is cut at any NUL, then shortened to whole UTF-8 characters within maxBytes.
    // For inject text at offset 1, the longest text gives 1 + 4 + 262139 = 262144 bytes, which
    // ends exactly at the buffer's end.
    const std::string_view sent = Utf8PrefixWithin(TextBeforeNul(text), maxBytes);
    PutU32(out, static_cast<std::uint32_t>(sent.size()));
    std::memcpy(out + 4, sent.data(), sent.size());
    return 4 + sent.size();
}

void PutPosition(std::uint8_t *out, const TMsgposition &position)
{
    PutU32(out, static_cast<std::uint32_t>(position.point.x));
    PutU32(out + 4, static_cast<std::uint32_t>(position.point.y));
    PutU16(out + 8, position.screen_size.width);
    PutU16(out + 10, position.screen_size.height);
}

} // namespace

std::size_t SerializeControlMsg(Tcontrol_msg msg, std::span<std::uint8_t, kControlMsgBufferSize> buffer)
{
    // For types above ROTATE_DEVICE, nothing is written, not even the type byte.
    if (msg.msgtype > CONTROL_MSG_TYPE_ROTATE_DEVICE)
        return 0;
    std::uint8_t *out = buffer.data();
    out[0] = msg.msgtype;
    switch (msg.msgtype) {
    case CONTROL_MSG_TYPE_INJECT_KEYCODE:
        // Layout: type 0, action 1, keycode 2..5, repeat 6..9, metastate 10..13, for 14 bytes.
        out[1] = msg.actionik;
        PutU32(out + 2, msg.keycode);
        PutU32(out + 6, msg.msgrepeat);
        PutU32(out + 10, msg.metastate);
        return 14;
    case CONTROL_MSG_TYPE_INJECT_TEXT:
        return 1 + PutText(out + 1, msg.textit, kInjectTextMaxBytes);
    case CONTROL_MSG_TYPE_INJECT_TOUCH_EVENT:
        out[1] = static_cast<std::uint8_t>(msg.actionite);
        // Layout: pointer id 2..9, position 10..21, pressure 22..23, buttons 24..27, for 28 bytes.
        PutU64(out + 2, msg.pointer_id);
        PutPosition(out + 10, msg.positionite);
        PutU16(out + 22, PressureToFixed16(msg.pressure));
        PutU32(out + 24, msg.buttons);
        return 28;
    case CONTROL_MSG_TYPE_INJECT_SCROLL_EVENT:
        PutPosition(out + 1, msg.positionise);
        // The signed scroll keeps its two's-complement bits, so -1 goes out as FF FF FF FF.
        PutU32(out + 13, static_cast<std::uint32_t>(msg.hscroll));
        PutU32(out + 17, static_cast<std::uint32_t>(msg.vscroll));
        return 21;
    case CONTROL_MSG_TYPE_SET_CLIPBOARD:
        out[1] = msg.paste ? 1 : 0;
        // The paste flag takes byte 1, so the text starts one byte later than for inject text and
        // its limit is one byte smaller.
        return 2 + PutText(out + 2, msg.textsc, kSetClipboardTextMaxBytes);
    case CONTROL_MSG_TYPE_SET_SCREEN_POWER_MODE:
        out[1] = msg.mode;
        return 2;
    case CONTROL_MSG_TYPE_BACK_OR_SCREEN_ON:
    case CONTROL_MSG_TYPE_EXPAND_NOTIFICATION_PANEL:
    case CONTROL_MSG_TYPE_COLLAPSE_NOTIFICATION_PANEL:
    case CONTROL_MSG_TYPE_GET_CLIPBOARD:
    case CONTROL_MSG_TYPE_ROTATE_DEVICE:
        return 1;
    }
    return 0;
}

std::uint16_t PressureToFixed16(float pressure)
{
    // Example: 0.5 gives 32767.5, which rounds to the even 32768; 1.5 gives 98302.5, which clamps
    // to 65535.
    const double v = NearestEven(static_cast<double>(pressure) * 65535.0);
    // Written as a negated comparison so that NaN, which fails every comparison, returns 0 along
    // with negative values.
    if (!(v >= 0.0))
        return 0;
    if (v > 65535.0)
        return 65535;
    return static_cast<std::uint16_t>(v);
}

} // namespace pivrel
