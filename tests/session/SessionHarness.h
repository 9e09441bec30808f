#pragma once

#include "tests/fakes/FakeAdb.h"
#include "tests/session/WiredRemote.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace pivrel::test {

// How the scripted adb answers and how the simulated server behaves.
struct PhoneScript {
    int reverseCode = 0;
    int forwardCode = 0;
    double pushSleep = 0;
    double removeSleep = 0; // of the tunnel removals
    std::string routes = "192.168.1.0/24 dev wlan0 proto kernel scope link src 192.168.1.23\n";
    double routesSleep = 0;
    std::string size = "100x200";
    std::string fault;       // a simulated-server fault mode, or empty
    bool startServer = true; // else the launch only sleeps serverSleep seconds
    double serverSleep = 0;
    int serverPort = 0; // the simulated server's own port; 0 takes the tunnel's
};

// A session object wired to real widgets, the scripted adb as the program
// folder's adb, and the simulated device-side server started in place of
// app_process.
class SessionHarness : public WiredRemote {
public:
    SessionHarness();
    ~SessionHarness() override;

    void Script(const PhoneScript &script);
    void Open(bool keepTurnOff = false) { remote.Open("SIM123", keepTurnOff, 2, false); }
    // Sends a command to the simulated server (JSON line on its command pipe).
    bool ServerCommand(const nlohmann::json &command);
    // The control messages the simulated server logged, as their hex text.
    std::vector<std::string> ServerMessagesHex() const;
    // adb calls whose joined arguments contain text.
    std::vector<std::string> AdbCallsWith(const std::string &text) const;

    FakeAdb adb;

private:
    std::string serverLog_;
    std::string commandPipe_;
};

} // namespace pivrel::test
