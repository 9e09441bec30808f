#pragma once

#include <string>

namespace pivrel::bench {

// "startup": Open to the first painted frame against a phone the real adb reaches
// (the simulated phone), split into push, tunnel, server launch, device information,
// routes and first frame; the median of several sessions.
int RunStartupCommand(int argc, char **argv, const std::string &serial, const std::string &realAdb, int runs);

} // namespace pivrel::bench
