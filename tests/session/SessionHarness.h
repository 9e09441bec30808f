#pragma once

#include "session/RemoteScreen.h"
#include "session/ui/RemotePanel.h"
#include "tests/fakes/FakeAdb.h"

#include <nlohmann/json.hpp>

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace pivrel::test {

// How the scripted adb answers and how the simulated server behaves.
struct TPhoneScript {
    int reverseCode = 0;
    int forwardCode = 0;
    double pushSleep = 0;
    std::string routes = "192.168.1.0/24 dev wlan0 proto kernel scope link src 192.168.1.23\n";
    std::string size = "100x200";
    std::string fault; // a simulated-server fault mode, or empty
    bool startServer = true; // else the launch only sleeps serverSleep seconds
    double serverSleep = 0;
};

// A session object wired to real widgets, the scripted adb as the program
// folder's adb, and the simulated device-side server started in place of
// app_process. Records the session's events in the order they arrive.
class TSessionHarness {
public:
    TSessionHarness();
    ~TSessionHarness();

    void Script(const TPhoneScript &script);
    void Open(bool keepTurnOff = false) { remote.Open("SIM123", keepTurnOff, 2, false); }
    // Waits for the n-th OnConnected / OnDisconnected of this harness.
    bool WaitConnected(std::size_t count = 1);
    bool WaitDisconnected(std::size_t count = 1);
    // Waits until a frame of the given size was painted.
    bool WaitPainted(int width, int height);
    // The reason of the last OnDisconnected.
    std::optional<TDisconnectType> LastReason() const { return reasons.empty() ? std::nullopt : std::optional(reasons.back()); }
    // Every event name ("connected", "screen", "disconnected") in arrival order.
    const std::vector<std::string> &Events() const { return events; }
    // Sends a command to the simulated server (JSON line on its command pipe).
    bool ServerCommand(const nlohmann::json &command);
    // The control messages the simulated server logged, as their hex text.
    std::vector<std::string> ServerMessagesHex() const;
    // adb calls whose joined arguments contain text.
    std::vector<std::string> AdbCallsWith(const std::string &text) const;

    FakeAdb adb;
    QWidget form;
    TRemotePanel *panel; // child of form
    TRemote remote;
    std::vector<std::string> events;
    std::vector<TDisconnectType> reasons;
    std::string connectedName;
    std::string connectedIp;

private:
    std::string serverLog_;
    std::string commandPipe_;
};

} // namespace pivrel::test
