#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pivrel::test {

// The scripted adb's scenario for one USB phone, "SIM123", that refuses the
// reverse tunnel: the forward tunnel is the forward stand-in, and the server
// launch runs the simulated server (a frame of frameSize at 15 frames a second)
// through it, logging every control message it receives to serverLog and, when
// commandPipe is given, taking test commands from that named pipe.
nlohmann::json ForwardedPhoneScenario(const std::string &serverLog, const std::string &frameSize = "100x200",
                                      const std::string &commandPipe = "");

} // namespace pivrel::test
