#pragma once
// Reads what a device-side server sends on its video connection, the way a client would, and
// decodes it with libavcodec so tests can look at pixels. Written for tests of the simulated
// phone only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pivrel::testing {

struct DecodedFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v; // tightly packed planes
    uint8_t LumaAt(int x, int y) const { return this->y[static_cast<size_t>(y) * width + x]; }
    uint8_t CbAt(int x, int y) const { return u[static_cast<size_t>(y / 2) * (width / 2) + x / 2]; }
    uint8_t CrAt(int x, int y) const { return v[static_cast<size_t>(y / 2) * (width / 2) + x / 2]; }
};

struct DeviceInfo {
    std::string name;
    int width = 0;
    int height = 0;
};

class TestDecoder {
public:
    explicit TestDecoder(int videoFd);
    ~TestDecoder();
    TestDecoder(const TestDecoder &) = delete;
    TestDecoder &operator=(const TestDecoder &) = delete;

    bool ReadDeviceInfo(DeviceInfo &info, std::chrono::milliseconds timeout);
    // Reads and decodes packets until a frame satisfies `done`; false on time-out, end of stream,
    // a malformed header or a decoder error.
    bool ReadUntil(const std::function<bool(const DecodedFrame &)> &done, std::chrono::milliseconds timeout);
    int ConfigPackets() const { return configPackets_; }
    int DataPackets() const { return dataPackets_; }

private:
    bool ReadExactWithin(uint8_t *data, size_t size, std::chrono::steady_clock::time_point until);
    bool Decode(const std::vector<uint8_t> &payload, const std::function<bool(const DecodedFrame &)> &done,
                bool &finished);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    int fd_;
    std::vector<uint8_t> pendingConfig_;
    int configPackets_ = 0;
    int dataPackets_ = 0;
};

} // namespace pivrel::testing
