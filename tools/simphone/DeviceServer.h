#pragma once
// The simulated device-side server for one session: opens or accepts the video and control
// connections, sends the device information and a live H.264 picture of the synthetic screen,
// reads and logs every control message (applying it to the screen), and sends clipboard
// device messages. Test commands (JSON objects) can change the screen, send bytes or end it.
//
// Run() blocks on the calling thread; Command() and Stop() may be called from any thread.

#include "platform/files/UniqueFd.h"
#include "tools/simphone/ControlWire.h"
#include "tools/simphone/EventLog.h"
#include "tools/simphone/ServerConfig.h"
#include "tools/simphone/ServerLink.h"
#include "tools/simphone/SyntheticScreen.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace pivrel::simphone {

class DeviceServer {
public:
    DeviceServer(ServerConfig config, ServerLink &link, EventLog &log);
    ~DeviceServer();
    DeviceServer(const DeviceServer &) = delete;
    DeviceServer &operator=(const DeviceServer &) = delete;

    // Serves one session; the result is the exit code of the server process.
    int Run();
    void Command(const nlohmann::json &cmd);
    // Ends Run() soon with `exitCode`.
    void Stop(int exitCode = 0);

private:
    enum class Which { Video, Control };

    bool WaitForStop(std::chrono::steady_clock::time_point until);
    bool StopRequested();
    bool Connect();
    bool ConnectReverse();
    bool ConnectForward();
    void Adopt(Which which, UniqueFd fd);
    void ShutdownConnection(Which which);
    void CloseConnections();
    bool Send(Which which, const std::vector<uint8_t> &bytes);
    bool SendPacket(uint64_t pts, const std::vector<uint8_t> &payload);
    bool SendStreamFault();
    void StreamPicture();
    void ReadControl();
    void Apply(const ControlMessage &msg, nlohmann::ordered_json &line);
    void SendClipboard();

    const ServerConfig config_;
    ServerLink &link_;
    EventLog &log_;

    std::mutex stateMutex_; // guards the fields down to exitCode_
    std::condition_variable stateChanged_;
    SyntheticScreen screen_;
    std::string clipboard_;
    bool paused_ = false;
    bool stopRequested_ = false;
    int exitCode_ = 0;

    // Each connection: its send mutex is held for a whole message and for closing; fdMutex_
    // alone guards the descriptors' validity, so a shutdown never waits for a blocked send.
    std::mutex videoSend_;
    std::mutex controlSend_;
    std::mutex fdMutex_;
    UniqueFd video_;
    UniqueFd control_;
    std::thread controlReader_;
};

} // namespace pivrel::simphone
