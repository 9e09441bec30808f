#include "tools/simphone/VideoWire.h"

#include "tools/simphone/BigEndian.h"

#include <algorithm>

namespace pivrel::simphone {

std::vector<uint8_t> EncodeDeviceInfo(const std::string &name, uint16_t width, uint16_t height)
{
    std::vector<uint8_t> out(kDeviceNameField, 0);
    std::copy_n(name.begin(), std::min(name.size(), kDeviceNameField - 1), out.begin());
    AppendBigEndian(out, width, 2);
    AppendBigEndian(out, height, 2);
    return out;
}

std::vector<uint8_t> EncodePacketHeader(uint64_t pts, uint32_t length)
{
    std::vector<uint8_t> out;
    out.reserve(kPacketHeaderSize);
    AppendBigEndian(out, pts, 8);
    AppendBigEndian(out, length, 4);
    return out;
}

} // namespace pivrel::simphone
