/*
 * Parses the video connection's fixed-size device information block and packet headers, and reads
 * whole packets through a blocking byte reader. ReadVideoPacket drives the path: ReadExactly fills
 * the 12 header bytes, ParsePacketHeader checks them, and only then is a packet buffer allocated
 * and the payload read straight into it.
 */
#include "VideoStreamFormat.h"

#include "platform/net/BigEndian.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <array>

namespace pivrel {

bool FrameSizeAllowed(int width, int height)
{
    // Both limits count as allowed: 1 and 16384 pass, while 0 or 16385 fail.
    return width >= 1 && height >= 1 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

std::optional<DeviceInfo> ParseDeviceInfo(std::span<const std::uint8_t, kDeviceInfoSize> bytes)
{
    // Byte 63 always ends the name, even when the phone filled all 64.
    const auto nameEnd = std::find(bytes.begin(), bytes.begin() + 63, std::uint8_t{0});
    DeviceInfo info;
    info.Name.assign(bytes.begin(), nameEnd);
    // Width sits at bytes 64 and 65 and height at 66 and 67, each 16 bits, so up to 65535 before
    // the size check.
    info.Width = GetU16(bytes.data() + 64);
    info.Height = GetU16(bytes.data() + 66);
    if (!FrameSizeAllowed(info.Width, info.Height))
        return std::nullopt;
    return info;
}

std::optional<PacketHeader> ParsePacketHeader(std::span<const std::uint8_t, kPacketHeaderSize> bytes)
{
    PacketHeader header;
    header.Pts = GetU64(bytes.data());
    header.Length = GetU32(bytes.data() + 8);
    // The configuration mark has bit 63 set and passes only by this exception; any other such
    // value would turn negative in the cast to a signed pts below.
    const bool ptsValid = header.Pts == kConfigPts || (header.Pts >> 63) == 0;
    if (!ptsValid || header.Length == 0 || header.Length > kMaxPacketLength)
        return std::nullopt;
    return header;
}

bool ReadExactly(const ByteReader &read, std::uint8_t *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // Short reads loop: 12 bytes may come as 5 and then 7. Both 0 (ended) and negative
        // (failed) stop the read.
        const std::ptrdiff_t got = read(data + done, size - done);
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool ReadVideoPacket(const ByteReader &read, AVPacket &packet)
{
    std::array<std::uint8_t, kPacketHeaderSize> headerBytes{};
    if (!ReadExactly(read, headerBytes.data(), headerBytes.size()))
        return false;
    const std::optional<PacketHeader> header = ParsePacketHeader(headerBytes);
    if (!header)
        return false;
    // Length is at most 32 MiB after the header check, so the cast to int cannot overflow.
    if (av_new_packet(&packet, static_cast<int>(header->Length)) != 0)
        return false;
    if (!ReadExactly(read, packet.data, header->Length)) {
        // Released so that the packet holds nothing after a failure, as callers expect.
        av_packet_unref(&packet);
        return false;
    }
    packet.pts = header->Pts == kConfigPts ? AV_NOPTS_VALUE : static_cast<std::int64_t>(header->Pts);
    return true;
}

} // namespace pivrel
