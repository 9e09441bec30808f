/*
 * Parses device messages sent by the phone. DeserializeDeviceMsg reads one framed message: a type
 * byte, a 32-bit length and the text. ProcessDeviceMsgs repeats that across a span until it runs
 * short or meets a broken message. DeviceMsgReader collects reads in one heap buffer, and Commit
 * runs the loop over the held bytes, then moves any partial message to the front.
 */
#include "session/protocol/DeviceMsg.h"

#include "platform/net/BigEndian.h"
#include "platform/text/Utf8Text.h"

#include <algorithm>
#include <cstring>

namespace pivrel {

std::ptrdiff_t DeserializeDeviceMsg(std::span<const std::uint8_t> bytes, Tdevice_msg &msg)
{
    // The type is not checked until all five header bytes are present, so 3 bytes of anything
    // return 0.
    if (bytes.size() < kDeviceMsgHeaderSize)
        return 0;
    if (bytes[0] != DEVICE_MSG_TYPE_CLIPBOARD)
        return -1;
    const std::uint32_t length = GetU32(bytes.data() + 1);
    // A length above 262139 could never fit the buffer, so it is refused here instead of waiting
    // for bytes forever.
    if (length > kDeviceMsgTextMaxBytes)
        return -1;
    const std::size_t total = kDeviceMsgHeaderSize + length;
    if (total > bytes.size())
        return 0;
    std::span<const std::uint8_t> text = bytes.subspan(kDeviceMsgHeaderSize, length);
    // The text is cut at its first NUL, but total still covers the full length, so the bytes after
    // the NUL are skipped in the stream.
    text = text.first(std::find(text.begin(), text.end(), std::uint8_t{0}) - text.begin());
    msg.msgtype = DEVICE_MSG_TYPE_CLIPBOARD;
    msg.text = DecodeUtf8Lossy(text);
    return static_cast<std::ptrdiff_t>(total);
}

std::ptrdiff_t ProcessDeviceMsgs(std::span<const std::uint8_t> bytes, const DeviceMsgHandler &onMessage)
{
    std::size_t consumed = 0;
    while (consumed < bytes.size()) {
        Tdevice_msg msg;
        const std::ptrdiff_t r = DeserializeDeviceMsg(bytes.subspan(consumed), msg);
        if (r < 0)
            return -1;
        // An incomplete message stops the loop, and its bytes are left for a later call.
        if (r == 0)
            break;
        consumed += static_cast<std::size_t>(r);
        // A message is consumed even when no handler is set.
        if (onMessage)
            onMessage(std::move(msg));
    }
    return static_cast<std::ptrdiff_t>(consumed);
}

// Left uncleared: only bytes a read wrote are ever looked at.
DeviceMsgReader::DeviceMsgReader() : buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kDeviceMsgBufferSize)) {}

std::span<std::uint8_t> DeviceMsgReader::FreeSpace() { return {buffer_.get() + held_, kDeviceMsgBufferSize - held_}; }

DeviceMsgReader::ReadOutcome DeviceMsgReader::Commit(std::size_t count, const DeviceMsgHandler &onMessage)
{
    // The count is clamped to the free space, so held_ never goes beyond the buffer size.
    held_ += std::min(count, kDeviceMsgBufferSize - held_);
    const std::ptrdiff_t consumed = ProcessDeviceMsgs({buffer_.get(), held_}, onMessage);
    if (consumed < 0) {
        held_ = 0;
        return ReadOutcome::Broken;
    }
    if (consumed > 0) {
        held_ -= static_cast<std::size_t>(consumed);
        // memmove is used because the ranges can overlap. The partial message moves to the front,
        // so FreeSpace starts right after it.
        std::memmove(buffer_.get(), buffer_.get() + consumed, held_);
    }
    return ReadOutcome::Ok;
}

} // namespace pivrel
