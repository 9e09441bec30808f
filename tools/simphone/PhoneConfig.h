#pragma once
// What the simulated phone is told on its command line: where it listens, what it says about
// itself, whether it accepts the computer, and the options of the servers its shell starts.

#include "tools/simphone/ServerConfig.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pivrel::simphone {

enum class AuthMode { Accept, Never, Delay };

struct PhoneConfig {
    std::string address = "127.0.0.2";
    uint16_t port = 0; // 0: any free port
    std::string product = "pivrel_sim";
    std::string model = "Pivrel Sim";
    std::string device = "pivrelsim";
    std::string manufacturer = "Pivrel";
    std::string locale = "en-US";
    AuthMode auth = AuthMode::Accept;
    std::chrono::milliseconds authDelay{0};
    bool wlan = true;
    bool reverse = true; // false: every reverse request fails, so clients fall back to forward
    ServerConfig server; // options for every device-side server the shell starts
    std::string logPath;
    std::string commandsPath;
};

// Parses pivrel-simphone's command line.
bool ParsePhoneCommandLine(const std::vector<std::string> &args, PhoneConfig &config, std::string &error);

} // namespace pivrel::simphone
