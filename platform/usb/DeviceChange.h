#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace pivrel {

// The device-change message as the client handles it: a message number, an
// event code in wParam and, for arrival and removal, a broadcast header.
inline constexpr unsigned WM_DEVICECHANGE = 0x0219;
inline constexpr std::uintptr_t DBT_DEVICEARRIVAL = 0x8000;
inline constexpr std::uintptr_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr std::uint32_t DBT_DEVTYP_DEVICEINTERFACE = 5;

struct DevBroadcastHeader {
    std::uint32_t dbch_size;
    std::uint32_t dbch_devicetype;
    std::uint32_t dbch_reserved;
};

// Receives one device-change message synchronously; header is null when the
// message has none, and valid for the duration of the call only.
using DeviceChangeSink = std::function<void(std::uintptr_t wParam, const DevBroadcastHeader *header)>;

// The event code for a udev action on a USB device: "add" is an arrival,
// "remove" a completed removal; other actions give nothing.
std::optional<std::uintptr_t> DeviceChangeForAction(std::string_view action);

// Sends the message for a udev action to the sink, with a device-interface
// header; does nothing for other actions or an empty sink.
void SendDeviceChange(const DeviceChangeSink &sink, std::string_view action);

} // namespace pivrel
