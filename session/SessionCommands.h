#pragma once

#include <cstdint>
#include <string>

namespace pivrel {

// Tails of the session's adb command lines, each following "adb -s <serial>".
std::string PushServerTail();
std::string ReverseTunnelTail(std::uint16_t port);
std::string RemoveReverseTunnelTail();
std::string ForwardTunnelTail(std::uint16_t port);
std::string RemoveForwardTunnelTail(std::uint16_t port);
std::string RoutesTail();
// The device-side server's launch: quality is the client's quality number,
// forward whether the tunnel runs forward (the server then listens).
std::string StartServerTail(std::int32_t quality, bool forward);

// The phone's Wi-Fi address from the output of "ip route": the ninth word of
// the first line that mentions "wlan", empty when that line is shorter or no
// line mentions it. Lines end with "\n" or "\r\n".
std::string WlanAddressOf(const std::string &routes);

} // namespace pivrel
