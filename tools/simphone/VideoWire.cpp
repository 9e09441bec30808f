/*
 * Fills the two fixed-size records with PutU16, PutU32 and PutU64: a zero-filled 68-byte device
 * block with the name cut to 63 bytes, then width and height; and a 12-byte packet header, time
 * stamp then length.
 */
#include "tools/simphone/VideoWire.h"

#include "platform/net/BigEndian.h"

#include <algorithm>

namespace pivrel::simphone {

std::vector<uint8_t> EncodeDeviceInfo(const std::string &name, uint16_t width, uint16_t height)
{
    std::vector<uint8_t> out(kDeviceInfoSize, 0);
    std::copy_n(name.begin(), std::min(name.size(), kDeviceNameField - 1), out.begin());
    PutU16(out.data() + kDeviceNameField, width);
    PutU16(out.data() + kDeviceNameField + 2, height);
    return out;
}

std::vector<uint8_t> EncodePacketHeader(uint64_t pts, uint32_t length)
{
    std::vector<uint8_t> out(kPacketHeaderSize);
    PutU64(out.data(), pts);
    PutU32(out.data() + 8, length);
    return out;
}

} // namespace pivrel::simphone
