#pragma once
// The simulated phone: its adb daemon listening on its own loopback address, its properties,
// routes and files, its abstract socket names, and the device-side servers its shell runs.
// Tests steer it with JSON-line commands (authorise, vanish, and every server command).

#include "platform/files/UniqueFd.h"
#include "tools/simphone/EventLog.h"
#include "tools/simphone/PhoneConfig.h"
#include "tools/simphone/ServerConfig.h"
#include "tools/simphone/SyncService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace pivrel::simphone {

class AdbConnection;
class DeviceServer;

struct ShellResult {
    std::string out;
    std::string err;
    int exitCode = 0;
};

// Streams opened by adb to one abstract socket name, waiting for the server to take them.
class AbstractListener {
public:
    void Offer(UniqueFd fd);
    UniqueFd Take(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_; // guards waiting_
    std::condition_variable changed_;
    std::deque<UniqueFd> waiting_;
};

class PhoneDaemon {
public:
    explicit PhoneDaemon(PhoneConfig config);
    ~PhoneDaemon();
    PhoneDaemon(const PhoneDaemon &) = delete;
    PhoneDaemon &operator=(const PhoneDaemon &) = delete;

    // Starts listening; the port taken (0 on failure).
    uint16_t Start(std::string &error);
    void Stop();
    void Command(const nlohmann::json &cmd);

    EventLog &Log() { return log_; }
    std::string Banner() const;
    ServerConfig ServerOptions() const { return config_.server; }
    bool AllowsReverse() const { return config_.reverse; }
    ShellResult ShellCommand(const std::string &command) const;

    // Authorisation: the user has allowed this computer (phone-wide, remembered).
    bool IsAuthorized() const { return authorized_; }
    void KeyOffered();
    void Authorize();

    // tcpip PORT: also listen on the phone's address at that port. usb: stop that again.
    bool ListenTcpip(const std::string &port);
    void SwitchToUsbSoon();

    bool ListenAbstract(const std::string &name, AbstractListener *listener);
    void UnlistenAbstract(const std::string &name, AbstractListener *listener);
    bool HasAbstractListener(const std::string &name);
    void ConnectAbstract(const std::string &name, UniqueFd fd);

    std::optional<FileEntry> StatFile(const std::string &path);
    bool StoreFile(const std::string &path, const FileEntry &entry, std::string &error);
    bool HasFile(const std::string &path);

    void AddServer(DeviceServer *server);
    void RemoveServer(DeviceServer *server);

private:
    struct Listener {
        UniqueFd fd;
        uint16_t port = 0;
        std::thread thread;
        std::atomic<bool> stop{false};
    };
    struct Connection {
        std::shared_ptr<AdbConnection> adb;
        std::thread thread;
    };

    bool AddListener(uint16_t port, std::string &error);
    void AcceptLoop(Listener *listener);
    void RemoveListener(uint16_t port);
    void CloseConnections(std::optional<uint16_t> onlyPort);
    void ReapConnections(bool all);
    void Vanish();
    void Appear();

    PhoneConfig config_;
    EventLog log_;
    std::atomic<bool> authorized_;
    std::atomic<bool> keySeen_{false};

    std::mutex mutex_; // guards every field below
    std::condition_variable changed_;
    bool stopping_ = false;
    uint16_t mainPort_ = 0;
    std::set<uint16_t> vanishedPorts_;
    std::map<uint16_t, std::unique_ptr<Listener>> listeners_;
    std::vector<Connection> connections_;
    std::map<std::string, AbstractListener *> abstract_;
    std::map<std::string, FileEntry> files_;
    std::thread helper_; // delayed authorisation and the switch back to USB
    bool usbPending_ = false;

    // Held while a command reaches the servers, which may block on a full connection: apart from
    // mutex_, which the adb connections need to make progress.
    std::mutex serversMutex_; // guards the two fields below
    std::set<DeviceServer *> servers_;
    bool serversStopped_ = false;
};

} // namespace pivrel::simphone
