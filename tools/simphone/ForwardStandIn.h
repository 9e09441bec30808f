#pragma once
// adb's own half of a forward tunnel, for tests that run the scripted adb stand-in instead of
// adb: "adb forward tcp:P localabstract:NAME" leaves a listener on 127.0.0.1:P that takes every
// connection and joins it to the simulated server (over an abstract local socket), or closes it
// at once while no server listens, as adb does; "adb forward --remove tcp:P" stops it taking new
// ones. The stand-in runs in the background and ends when it has been removed and its last
// joined connection has ended (or after a minute without any).

#include <cstdint>
#include <string>
#include <vector>

namespace pivrel::simphone {

// The abstract local socket a server listens on to be reached through the stand-in of port P.
std::string ForwardStandInSocket(uint16_t port);

// Runs the forward or removal command given as adb arguments; the exit code adb would give.
int RunForwardStandIn(const std::vector<std::string> &adbArgs);

} // namespace pivrel::simphone
