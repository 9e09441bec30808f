#pragma once
// The simulated phone: its adb daemon listening on its own loopback address, its properties,
// routes and files, its abstract socket names, and the device-side servers its shell runs.
// Tests steer it with JSON-line commands (authorise, vanish, and every server command).

#include "tools/simphone/EventLog.h"
#include "tools/simphone/PhoneConfig.h"
#include "tools/simphone/ServerConfig.h"
#include "tools/simphone/SyncService.h"
#include "tools/simphone/UniqueFd.h"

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
    void offer(UniqueFd fd);
    UniqueFd take(std::chrono::milliseconds timeout);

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
    uint16_t start(std::string &error);
    void stop();
    void command(const nlohmann::json &cmd);

    EventLog &log() { return log_; }
    std::string banner() const;
    ServerConfig serverConfig() const { return config_.server; }
    bool allowsReverse() const { return config_.reverse; }
    ShellResult shellCommand(const std::string &command) const;

    // Authorisation: the user has allowed this computer (phone-wide, remembered).
    bool isAuthorized() const { return authorized_; }
    void keyOffered();
    void authorize();

    // tcpip PORT: also listen on the phone's address at that port. usb: stop that again.
    bool listenTcpip(const std::string &port);
    void switchToUsbSoon();

    bool listenAbstract(const std::string &name, AbstractListener *listener);
    void unlistenAbstract(const std::string &name, AbstractListener *listener);
    bool hasAbstractListener(const std::string &name);
    void connectAbstract(const std::string &name, UniqueFd fd);

    std::optional<FileEntry> statFile(const std::string &path);
    bool storeFile(const std::string &path, const FileEntry &entry, std::string &error);
    bool hasFile(const std::string &path);

    void addServer(DeviceServer *server);
    void removeServer(DeviceServer *server);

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

    bool addListener(uint16_t port, std::string &error);
    void acceptLoop(Listener *listener);
    void removeListener(uint16_t port);
    void closeConnections(std::optional<uint16_t> onlyPort);
    void reapConnections(bool all);
    void vanish();
    void appear();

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
