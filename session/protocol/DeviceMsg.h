#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace pivrel {

// Device messages (phone to computer, on the control connection) are gathered in a
// buffer of this size; a message that cannot fit it is refused.
inline constexpr std::size_t kDeviceMsgBufferSize = 262144;
inline constexpr std::size_t kDeviceMsgHeaderSize = 5; // type, 32-bit length
inline constexpr std::size_t kDeviceMsgTextMaxBytes = kDeviceMsgBufferSize - kDeviceMsgHeaderSize;

enum Tdevice_msg_type : std::uint8_t {
    DEVICE_MSG_TYPE_CLIPBOARD = 0, // the only type accepted
};

struct Tdevice_msg {
    Tdevice_msg_type msgtype = DEVICE_MSG_TYPE_CLIPBOARD;
    std::string text; // well-formed UTF-8, up to the first NUL character
};

using DeviceMsgHandler = std::function<void(Tdevice_msg)>;

// Parses one message at the start of bytes. Returns 0 when more bytes are needed, -1
// when the stream is broken (a type other than 0, or a length that can never fit the
// buffer), else the message's size in bytes with msg filled. Ill-formed UTF-8 in the
// text is replaced (see DecodeUtf8Lossy).
std::ptrdiff_t DeserializeDeviceMsg(std::span<const std::uint8_t> bytes, Tdevice_msg &msg);

// Hands every whole message at the start of bytes to onMessage, in order. Returns the
// bytes consumed (never more than bytes holds), or -1 once a broken message is met
// (the messages before it have been handed on).
std::ptrdiff_t ProcessDeviceMsgs(std::span<const std::uint8_t> bytes, const DeviceMsgHandler &onMessage);

// The receive side of device messages over a byte stream that arrives in pieces of any
// size. Use from one thread:
//   DeviceMsgReader reader;
//   for (;;) {
//       n = connection.ReadSome(reader.FreeSpace());   // stop on n <= 0
//       if (reader.Commit(n, handler) == DeviceMsgReader::ReadOutcome::Broken) stop;
//   }
// A message takes effect as soon as the read holding its last byte is committed.
class DeviceMsgReader {
public:
    enum class ReadOutcome { Ok, Broken };

    DeviceMsgReader();

    // Where the next read writes; never empty while the stream is not broken.
    std::span<std::uint8_t> FreeSpace();
    // Takes count bytes just written to FreeSpace() and processes the whole messages.
    // After Broken the reader must not be used further.
    ReadOutcome Commit(std::size_t count, const DeviceMsgHandler &onMessage);
    // Bytes held of a message not yet complete.
    std::size_t Held() const { return held_; }

private:
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t held_ = 0;
};

} // namespace pivrel
