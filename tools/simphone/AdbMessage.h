#pragma once
// Packets of the ADB transport protocol as a phone daemon speaks it over TCP: a 24-byte
// little-endian header (command, two arguments, payload length, payload checksum, magic)
// followed by the payload.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pivrel::simphone {

namespace adb {
constexpr uint32_t kCnxn = 0x4e584e43;
constexpr uint32_t kAuth = 0x48545541;
constexpr uint32_t kOpen = 0x4e45504f;
constexpr uint32_t kOkay = 0x59414b4f;
constexpr uint32_t kClse = 0x45534c43;
constexpr uint32_t kWrte = 0x45545257;
constexpr uint32_t kVersion = 0x01000001;
constexpr uint32_t kMaxPayload = 1024 * 1024;
constexpr size_t kHeaderSize = 24;
constexpr uint32_t kAuthToken = 1;
constexpr uint32_t kAuthSignature = 2;
constexpr uint32_t kAuthPublicKey = 3;
} // namespace adb

struct AdbMessage {
    uint32_t command = 0;
    uint32_t arg0 = 0;
    uint32_t arg1 = 0;
    std::vector<uint8_t> payload;

    std::string PayloadText() const; // up to the first zero byte
};

std::vector<uint8_t> EncodeAdbMessage(const AdbMessage &msg);

struct AdbHeader {
    uint32_t command = 0;
    uint32_t arg0 = 0;
    uint32_t arg1 = 0;
    uint32_t length = 0;
};

// Reads a header; false when the magic does not match the command, the command is unknown or
// the length is above the largest payload either side may send.
bool DecodeAdbHeader(const uint8_t *bytes, AdbHeader &out);

// "CNXN", "OKAY", ... for logs.
std::string AdbCommandName(uint32_t command);

} // namespace pivrel::simphone
