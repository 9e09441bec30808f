/*
 * Turns raw control bytes into ControlMessage fields, describes them as JSON for the test log, and
 * builds the clipboard device message. ParseControlMessage returns Incomplete until the whole
 * message is buffered, so a caller can append more bytes and retry from the same start. Only a
 * Complete result reports a size to consume. The hex helpers convert raw bytes for logs and test
 * commands.
 */
#include "tools/simphone/ControlWire.h"

#include "platform/net/BigEndian.h"

#include <cctype>

namespace pivrel::simphone {

namespace {

// Reinterprets the unsigned value so negative coordinates and scroll amounts keep their sign.
int32_t ReadSigned32(const uint8_t *p) { return static_cast<int32_t>(GetU32(p)); }

// Fixed sizes by type; 0 for the two types carrying a text.
size_t FixedSize(ControlType type)
{
    // Sizes include the type byte: keycode is 1+1+4+4+4 = 14, touch is 1+1+8+12+2+4 = 28, and
    // scroll is 1+12+4+4 = 21. Types with no fields take only the type byte.
    switch (type) {
    case ControlType::InjectKeycode:
        return 14;
    case ControlType::InjectTouch:
        return 28;
    case ControlType::InjectScroll:
        return 21;
    case ControlType::SetScreenPowerMode:
        return 2;
    case ControlType::InjectText:
    case ControlType::SetClipboard:
        return 0;
    default:
        return 1;
    }
}

const char *TypeName(ControlType type)
{
    switch (type) {
    case ControlType::InjectKeycode:
        return "inject_keycode";
    case ControlType::InjectText:
        return "inject_text";
    case ControlType::InjectTouch:
        return "inject_touch";
    case ControlType::InjectScroll:
        return "inject_scroll";
    case ControlType::BackOrScreenOn:
        return "back_or_screen_on";
    case ControlType::ExpandNotificationPanel:
        return "expand_notification_panel";
    case ControlType::CollapseNotificationPanel:
        return "collapse_notification_panel";
    case ControlType::GetClipboard:
        return "get_clipboard";
    case ControlType::SetClipboard:
        return "set_clipboard";
    case ControlType::SetScreenPowerMode:
        return "set_screen_power_mode";
    case ControlType::RotateDevice:
        return "rotate_device";
    }
    return "unknown";
}

// A position takes 12 bytes: x and y, then the screen width and height they refer to.
void ReadPosition(const uint8_t *p, ControlMessage &out)
{
    out.x = ReadSigned32(p);
    out.y = ReadSigned32(p + 4);
    out.screenWidth = GetU16(p + 8);
    out.screenHeight = GetU16(p + 10);
}

void DescribePosition(const ControlMessage &msg, nlohmann::ordered_json &j)
{
    j["x"] = msg.x;
    j["y"] = msg.y;
    j["width"] = msg.screenWidth;
    j["height"] = msg.screenHeight;
}

} // namespace

ParseResult ParseControlMessage(const uint8_t *data, size_t size, ControlMessage &out)
{
    if (size < 1)
        return {ParseStatus::Incomplete, 0};
    // A type byte above the last enum value is rejected before it is cast.
    if (data[0] > static_cast<uint8_t>(ControlType::RotateDevice))
        return {ParseStatus::Invalid, 0};
    // out is reset only after the type byte is known to be valid, so fields from an earlier
    // message never carry over.
    out = ControlMessage{};
    out.type = static_cast<ControlType>(data[0]);

    size_t total = FixedSize(out.type);
    if (total == 0) {
        // SetClipboard has a paste flag at offset 1, so its length field starts one byte later
        // than InjectText's.
        const size_t lengthAt = out.type == ControlType::SetClipboard ? 2 : 1;
        if (size < lengthAt + 4)
            return {ParseStatus::Incomplete, 0};
        const auto n = GetU32(data + lengthAt);
        // The extra flag byte costs SetClipboard one byte of text, so at the limit both message
        // types total exactly 2^18 bytes.
        const uint32_t limit = out.type == ControlType::SetClipboard ? kMaxControlText - 1 : kMaxControlText;
        if (n > limit)
            return {ParseStatus::Invalid, 0};
        // For example, InjectText with length 3 needs 1 + 4 + 3 = 8 bytes; with only 6 bytes
        // buffered the result is Incomplete.
        total = lengthAt + 4 + n;
        if (size < total)
            return {ParseStatus::Incomplete, 0};
        out.text.assign(reinterpret_cast<const char *>(data + lengthAt + 4), n);
        if (out.type == ControlType::SetClipboard)
            out.paste = data[1] != 0;
    } else if (size < total) {
        return {ParseStatus::Incomplete, 0};
    }

    switch (out.type) {
    case ControlType::InjectKeycode:
        out.action = data[1];
        out.keycode = GetU32(data + 2);
        out.repeat = GetU32(data + 6);
        out.metastate = GetU32(data + 10);
        break;
    case ControlType::InjectTouch:
        out.action = data[1];
        out.pointerId = GetU64(data + 2);
        ReadPosition(data + 10, out);
        out.pressure = GetU16(data + 22);
        out.buttons = GetU32(data + 24);
        break;
    case ControlType::InjectScroll:
        ReadPosition(data + 1, out);
        out.hscroll = ReadSigned32(data + 13);
        out.vscroll = ReadSigned32(data + 17);
        break;
    case ControlType::SetScreenPowerMode:
        out.powerMode = data[1];
        break;
    default:
        break;
    }
    // raw keeps exactly this message's total bytes, not the rest of the buffer.
    out.raw.assign(data, data + total);
    return {ParseStatus::Complete, total};
}

nlohmann::ordered_json DescribeControlMessage(const ControlMessage &msg)
{
    nlohmann::ordered_json j;
    j["msg"] = TypeName(msg.type);
    switch (msg.type) {
    case ControlType::InjectKeycode:
        j["action"] = msg.action;
        j["keycode"] = msg.keycode;
        j["repeat"] = msg.repeat;
        j["metastate"] = msg.metastate;
        break;
    case ControlType::InjectText:
        j["text"] = msg.text;
        break;
    case ControlType::InjectTouch:
        j["action"] = msg.action;
        j["pointer_id"] = msg.pointerId;
        DescribePosition(msg, j);
        j["pressure"] = msg.pressure;
        j["buttons"] = msg.buttons;
        break;
    case ControlType::InjectScroll:
        DescribePosition(msg, j);
        j["hscroll"] = msg.hscroll;
        j["vscroll"] = msg.vscroll;
        break;
    case ControlType::SetClipboard:
        j["paste"] = msg.paste;
        j["text"] = msg.text;
        break;
    case ControlType::SetScreenPowerMode:
        j["mode"] = msg.powerMode;
        break;
    default:
        break;
    }
    // Every description ends with the message bytes in hex, even for types that have no fields.
    j["hex"] = ToHex(msg.raw.data(), msg.raw.size());
    return j;
}

std::vector<uint8_t> EncodeClipboardMessage(const std::string &text)
{
    // Five zero bytes: a type byte of 0 and a four-byte length slot, filled in next, followed by
    // the text.
    std::vector<uint8_t> out(5, 0);
    out.reserve(5 + text.size());
    PutU32(out.data() + 1, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

std::string ToHex(const uint8_t *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // Writes the high nibble, then the low, in lowercase, so byte 0xAB becomes "ab".
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

bool FromHex(const std::string &hex, std::vector<uint8_t> &out)
{
    out.clear();
    int high = -1;
    for (char c : hex) {
        // Whitespace may even split a pair: "a b c1" decodes to {0xab, 0xc1}.
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    // A leftover digit means an odd count, as in "abc"; out then holds the pairs already decoded.
    return high < 0;
}

} // namespace pivrel::simphone
