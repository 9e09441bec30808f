#pragma once

#include <string>

namespace pivrel {

// Texts and addresses of the network-device panel; no widgets involved.

// The port adb uses for network debugging, and the one the rows' serials carry.
inline constexpr const char *kNetworkDebugPort = "5555";

// True for a plain dotted-decimal IPv4 address: four numbers 0-255 without
// leading zeros, nothing else. Only such an address is ever put on an adb
// command line, so a name from a file or from adb's output cannot add arguments.
bool IsIPv4Address(const std::string &text);

// True when the output of "adb connect" or "adb disconnect" reports that the
// phone could not be reached.
bool IsConnectFailure(const std::string &adbOutput);

} // namespace pivrel
