#pragma once
// One ADB transport connection from the adb server to the simulated phone: the handshake
// (with or without the user's authorisation), the streams the server opens, and the streams
// the phone opens back for reverse tunnels. Every stream is bridged to a socket pair, so each
// service works on a plain descriptor; a pump thread per stream turns what the service writes
// into WRTE packets, one outstanding at a time.

#include "platform/files/UniqueFd.h"
#include "tools/simphone/AdbMessage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pivrel::simphone {

class PhoneDaemon;

class AdbConnection : public std::enable_shared_from_this<AdbConnection> {
public:
    AdbConnection(PhoneDaemon &phone, UniqueFd socket, uint16_t localPort);
    ~AdbConnection();
    AdbConnection(const AdbConnection &) = delete;
    AdbConnection &operator=(const AdbConnection &) = delete;

    // Reads and answers packets until the connection ends (own thread); then ends every stream.
    void Run();
    // Ends the connection from any thread.
    void Close();
    bool Finished() const { return finished_; }
    // The phone's port this connection came in on.
    uint16_t LocalPort() const { return localPort_; }
    // The user allowed this computer: a connection waiting for that goes online.
    void Authorize();

    // Reverse tunnel: opens the host side registered for `localSpec` ("localabstract:pivrel");
    // the phone's end of the new stream, or invalid when there is no rule or the host refuses.
    UniqueFd OpenReverse(const std::string &localSpec, std::chrono::milliseconds timeout);

private:
    struct Stream;
    enum class State { Handshake, AwaitingKey, AwaitingUser, Online, Closed };

    bool Send(uint32_t command, uint32_t arg0, uint32_t arg1, const std::vector<uint8_t> &payload = {});
    bool SendText(uint32_t command, uint32_t arg0, uint32_t arg1, const std::string &text);
    void Handle(const AdbMessage &msg);
    void HandleConnect();
    void HandleAuth(const AdbMessage &msg);
    void HandleOpen(const AdbMessage &msg);
    void HandleOkay(const AdbMessage &msg);
    void HandleWrite(const AdbMessage &msg);
    void HandleClose(const AdbMessage &msg);
    void SendToken();
    void GoOnline();
    std::shared_ptr<Stream> Find(uint32_t localId);
    // A stream whose service body runs on its own thread with the far end of the bridge.
    bool StartStream(uint32_t remoteId, std::function<void(UniqueFd)> body);
    void StartPump(const std::shared_ptr<Stream> &stream);
    void Pump(const std::shared_ptr<Stream> &stream);
    void EndStream(const std::shared_ptr<Stream> &stream);
    std::string ReverseRequest(const std::string &request, bool &ok);
    void ReapFinished(bool all);

    PhoneDaemon &phone_;
    UniqueFd socket_;
    const uint16_t localPort_;
    std::mutex writeMutex_; // one packet on the socket at a time
    std::atomic<bool> finished_{false};

    std::mutex mutex_; // guards the fields below
    std::condition_variable changed_;
    State state_ = State::Handshake;
    uint32_t maxPayload_ = 4096;
    uint32_t nextId_ = 1;
    std::map<uint32_t, std::shared_ptr<Stream>> streams_;
    std::vector<std::shared_ptr<Stream>> ended_;
    std::map<std::string, std::string> reverse_; // phone side -> host side
};

} // namespace pivrel::simphone
