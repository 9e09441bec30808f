#include "tools/simphone/AdbMessage.h"

#include <algorithm>

namespace pivrel::simphone {

namespace {

void putLe32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t getLe32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

std::string AdbMessage::payloadText() const
{
    const auto end = std::find(payload.begin(), payload.end(), uint8_t{0});
    return std::string(payload.begin(), end);
}

std::vector<uint8_t> encodeAdbMessage(const AdbMessage &msg)
{
    uint32_t sum = 0;
    for (uint8_t b : msg.payload)
        sum += b;
    std::vector<uint8_t> out;
    out.reserve(adb::kHeaderSize + msg.payload.size());
    putLe32(out, msg.command);
    putLe32(out, msg.arg0);
    putLe32(out, msg.arg1);
    putLe32(out, static_cast<uint32_t>(msg.payload.size()));
    putLe32(out, sum);
    putLe32(out, msg.command ^ 0xffffffffu);
    out.insert(out.end(), msg.payload.begin(), msg.payload.end());
    return out;
}

bool decodeAdbHeader(const uint8_t *bytes, AdbHeader &out)
{
    out.command = getLe32(bytes);
    out.arg0 = getLe32(bytes + 4);
    out.arg1 = getLe32(bytes + 8);
    out.length = getLe32(bytes + 12);
    const uint32_t magic = getLe32(bytes + 20);
    switch (out.command) {
    case adb::kCnxn:
    case adb::kAuth:
    case adb::kOpen:
    case adb::kOkay:
    case adb::kClse:
    case adb::kWrte:
        break;
    default:
        return false;
    }
    return magic == (out.command ^ 0xffffffffu) && out.length <= adb::kMaxPayload;
}

std::string adbCommandName(uint32_t command)
{
    std::string name;
    for (int i = 0; i < 4; ++i)
        name.push_back(static_cast<char>(command >> (8 * i)));
    return name;
}

} // namespace pivrel::simphone
