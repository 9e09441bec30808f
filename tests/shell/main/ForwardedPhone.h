#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pivrel::test {

// The scripted adb's scenario for one USB phone, "SIM123", that refuses the
// reverse tunnel: the forward tunnel is the forward stand-in, and the server
// launch runs the simulated server (a 100 x 200 frame at 15 frames a second)
// through it, logging every control message it receives to serverLog.
nlohmann::json ForwardedPhoneScenario(const std::string &serverLog);

} // namespace pivrel::test
