#pragma once
// A private adb world for one test: the real Debian adb server on its own port, with its own
// HOME, log and no emulator scan, plus simulated phones on their own loopback addresses.
// Nothing leaves 127.0.0.0/8. Environment() is what every adb client of the test needs.

#include "tests/tools/support/ChildProcess.h"
#include "tests/tools/support/TempDir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pivrel::testing {

struct SimPhone {
    ChildProcess process;
    std::string address; // 127.0.0.X
    uint16_t port = 0;
    std::string log;
    std::string commands;
    std::string Serial() const { return address + ":" + std::to_string(port); }
};

class AdbLab {
public:
    AdbLab();
    ~AdbLab();

    // False when adb is missing or its server does not come up.
    bool Start();
    // Starts a phone on a free loopback address (whose port 5555 is free too); nullptr on failure.
    SimPhone *AddPhone(const std::vector<std::string> &options = {});
    CommandResult Adb(const std::vector<std::string> &args,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Starts a long-running adb client (e.g. the server launch).
    bool StartAdb(ChildProcess &child, const std::vector<std::string> &args);
    // Writes one JSON-line command to a phone.
    bool Command(const SimPhone &phone, const std::string &line);
    // Waits, bounded, until "adb devices -l" lists `serial` in `state`.
    bool WaitForState(const std::string &serial, const std::string &state, std::chrono::milliseconds timeout);

    // The last lines of every phone's log and of the adb server's log, for a failing test.
    std::string LogTails(size_t lines = 40) const;

    const std::map<std::string, std::string> &Environment() const { return env_; }
    uint16_t ServerPort() const { return serverPort_; }
    const TempDir &Dir() const { return dir_; }

private:
    TempDir dir_;
    uint16_t serverPort_ = 0;
    std::map<std::string, std::string> env_;
    ChildProcess server_;
    std::vector<std::unique_ptr<SimPhone>> phones_;
};

// A free TCP port on 127.0.0.1 at the time of asking.
uint16_t FreeLoopbackPort();

} // namespace pivrel::testing
