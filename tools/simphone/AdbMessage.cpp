/*
 * Serialises and parses ADB packets. EncodeAdbMessage builds the 24-byte header and the payload in
 * one buffer. DecodeAdbHeader reads only the fixed header and leaves reading the payload to the
 * caller. All integers are little-endian.
 */
#include "tools/simphone/AdbMessage.h"

#include <algorithm>

namespace pivrel::simphone {

namespace {

// Appends the low byte first, so 0x01020304 becomes 04 03 02 01.
void PutLe32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetLe32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

std::string AdbMessage::PayloadText() const
{
    // Without a zero byte the whole payload is returned.
    const auto end = std::find(payload.begin(), payload.end(), uint8_t{0});
    return std::string(payload.begin(), end);
}

std::vector<uint8_t> EncodeAdbMessage(const AdbMessage &msg)
{
    // The checksum is the plain byte sum, which wraps modulo 2^32; bytes {0xff, 0x02} give 0x101.
    uint32_t sum = 0;
    for (uint8_t b : msg.payload)
        sum += b;
    std::vector<uint8_t> out;
    out.reserve(adb::kHeaderSize + msg.payload.size());
    PutLe32(out, msg.command);
    PutLe32(out, msg.arg0);
    PutLe32(out, msg.arg1);
    PutLe32(out, static_cast<uint32_t>(msg.payload.size()));
    PutLe32(out, sum);
    PutLe32(out, msg.command ^ 0xffffffffu);
    out.insert(out.end(), msg.payload.begin(), msg.payload.end());
    return out;
}

bool DecodeAdbHeader(const uint8_t *bytes, AdbHeader &out)
{
    out.command = GetLe32(bytes);
    out.arg0 = GetLe32(bytes + 4);
    out.arg1 = GetLe32(bytes + 8);
    out.length = GetLe32(bytes + 12);
    // Offset 16 holds the checksum, which is not read here.
    const uint32_t magic = GetLe32(bytes + 20);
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

std::string AdbCommandName(uint32_t command)
{
    std::string name;
    // The low byte comes first, so the characters come out in wire order.
    for (int i = 0; i < 4; ++i)
        name.push_back(static_cast<char>(command >> (8 * i)));
    return name;
}

} // namespace pivrel::simphone
