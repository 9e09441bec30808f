#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

struct AVPacket;

namespace pivrel {

// The video connection: a 68-byte device information block, then packets of a
// 12-byte big-endian header (time stamp, payload length) and H.264 payload.
inline constexpr std::size_t kDeviceInfoSize = 68;
inline constexpr std::size_t kPacketHeaderSize = 12;
// Time stamp of a codec configuration packet.
inline constexpr std::uint64_t kConfigPts = ~std::uint64_t{0};
// Largest payload accepted. A phone's frame is at most a few megabytes; 32 MiB is
// more than an uncompressed 4K picture, so a longer packet can only come from a
// broken stream and is refused before anything is allocated for it.
inline constexpr std::uint32_t kMaxPacketLength = 32u << 20;

struct DeviceInfo {
    std::string Name; // raw bytes up to the first zero; at most 63
    int Width = 0;
    int Height = 0;
};

// Largest side of a frame accepted from the phone. Phones' screens stay below
// 4K (3840) and an 8K picture is 7680 x 4320; twice that still fits a picture
// in memory (16384 x 16384 BGRA is 1 GiB), while the 16-bit fields could claim
// a 17 GB one.
inline constexpr int kMaxFrameSide = 16384;

// True for a size a phone's screen can have: each side from 1 to kMaxFrameSide.
bool FrameSizeAllowed(int width, int height);

// Empty when the size is one no phone has (FrameSizeAllowed).
std::optional<DeviceInfo> ParseDeviceInfo(std::span<const std::uint8_t, kDeviceInfoSize> bytes);

struct PacketHeader {
    std::uint64_t Pts = 0;
    std::uint32_t Length = 0;
};

// Empty when the header breaks the format: a time stamp with bit 63 set that is
// not the configuration mark, a length of 0, or one above kMaxPacketLength.
std::optional<PacketHeader> ParsePacketHeader(std::span<const std::uint8_t, kPacketHeaderSize> bytes);

// Reads into data at most size bytes, blocking: the count read, 0 when the
// connection ended, negative on a failure.
using ByteReader = std::function<std::ptrdiff_t(std::uint8_t *data, std::size_t size)>;

// Fills all size bytes; false when the connection ends or fails first.
bool ReadExactly(const ByteReader &read, std::uint8_t *data, std::size_t size);

// Reads one whole packet into packet (which must hold no data): payload read
// straight into its buffer, pts set (no time stamp for a configuration packet).
// False at the end of the stream, on a read failure, on a broken header or when
// the packet cannot be allocated; packet then holds nothing.
bool ReadVideoPacket(const ByteReader &read, AVPacket &packet);

} // namespace pivrel
