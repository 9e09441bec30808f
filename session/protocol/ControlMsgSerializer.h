#pragma once

#include "session/protocol/ControlMsg.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pivrel {

// Every control message is encoded into one buffer of this size and sent with one write.
inline constexpr std::size_t kControlMsgBufferSize = 262144;
using ControlMsgBuffer = std::array<std::uint8_t, kControlMsgBufferSize>;

// Longest texts that fit the buffer behind their message's header (in UTF-8 bytes).
inline constexpr std::size_t kInjectTextMaxBytes = kControlMsgBufferSize - 5;
inline constexpr std::size_t kSetClipboardTextMaxBytes = kControlMsgBufferSize - 6;

// Writes msg's wire form (big-endian) at the start of buffer and returns its length;
// 0 for a type above CONTROL_MSG_TYPE_ROTATE_DEVICE. Consumes the message, so its
// text is released here. A text is sent up to its first NUL character, and one longer
// than its limit above is cut at the last whole character that fits: nothing is ever
// written past the buffer.
std::size_t SerializeControlMsg(Tcontrol_msg msg, std::span<std::uint8_t, kControlMsgBufferSize> buffer);

// Pressure 0.0..1.0 as 16-bit fixed point: p * 65535 rounded half to even, clamped to
// 0..65535 (NaN gives 0).
std::uint16_t PressureToFixed16(float pressure);

} // namespace pivrel
