#pragma once
// Bytes the server writes on the video connection: the device information block and the
// 12-byte header in front of every H.264 packet.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pivrel::simphone {

constexpr size_t kDeviceInfoSize = 68;
constexpr size_t kDeviceNameField = 64;
constexpr size_t kPacketHeaderSize = 12;
// Time stamp that marks a codec configuration packet.
constexpr uint64_t kConfigPts = ~uint64_t{0};

// Name (cut to 63 bytes so the field always ends with a zero byte), width, height.
std::vector<uint8_t> EncodeDeviceInfo(const std::string &name, uint16_t width, uint16_t height);

// Time stamp (kConfigPts or a value below 2^63) and payload length.
std::vector<uint8_t> EncodePacketHeader(uint64_t pts, uint32_t length);

} // namespace pivrel::simphone
