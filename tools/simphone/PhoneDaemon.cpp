/*
 * Runs the adb side of the simulated phone. Start opens the main TCP listener and a helper thread.
 * Each listener's accept loop wraps incoming sockets in AdbConnection objects, each running on its
 * own thread, and these call back into the daemon for the banner, shell results, files,
 * authorisation and abstract sockets. mutex_ guards the listeners, connections, abstract names and
 * files; serversMutex_ separately guards the running DeviceServers, so a command that blocks
 * inside a server does not hold up adb traffic. The tcpip, usb and vanish paths add and remove
 * listeners, and Vanish remembers its ports so Appear can listen on them again.
 */
#include "tools/simphone/PhoneDaemon.h"

#include "tools/simphone/AdbConnection.h"
#include "tools/simphone/DeviceServer.h"
#include "tools/simphone/SocketIo.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <charconv>
#include <cstring>
#include <sstream>

namespace pivrel::simphone {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Type and permission bits for the directories seeded in the constructor; StoreFile refuses to
// overwrite any entry whose type bits say directory.
constexpr uint32_t kDirMode = S_IFDIR | 0771;

// Makes "/sdcard/" and "/sdcard" find the same entry; a lone "/" survives because the loop stops
// at one character.
std::string NormalisedPath(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Receives paths that are already normalised, so "/sdcard/" arrives as "/sdcard" and fails the
// prefix test; "/sdcard/a.jar" passes, while "/data/app/x" and "/sdcard/../x" fail.
bool WritablePlace(const std::string &path)
{
    for (const char *root : {"/data/local/tmp/", "/sdcard/"})
        if (path.rfind(root, 0) == 0 && path.size() > std::strlen(root) && path.find("/../") == std::string::npos)
            return true;
    return false;
}

} // namespace

void AbstractListener::Offer(UniqueFd fd)
{
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(fd));
    }
    // Notifies after the lock is released, so a woken Take can take the mutex at once.
    changed_.notify_all();
}

UniqueFd AbstractListener::Take(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // The predicate also covers a descriptor offered before the wait began; the result is false
    // only when the queue is still empty at the timeout, and an invalid descriptor is returned
    // then.
    if (!changed_.wait_for(lock, timeout, [this] { return !waiting_.empty(); }))
        return UniqueFd();
    UniqueFd fd = std::move(waiting_.front());
    waiting_.pop_front();
    return fd;
}

PhoneDaemon::PhoneDaemon(PhoneConfig config)
    : config_(std::move(config)), log_(config_.logPath), authorized_(config_.auth == AuthMode::Accept)
{
    // Seeded so that stat on these directories succeeds before anything is pushed.
    for (const char *dir : {"/", "/data", "/data/local", "/data/local/tmp", "/sdcard"})
        files_[dir] = {kDirMode, 4096, 0};
}

PhoneDaemon::~PhoneDaemon() { Stop(); }

uint16_t PhoneDaemon::Start(std::string &error)
{
    // Port 0 lets the system choose; AddListener reads back the port actually bound.
    if (!AddListener(config_.port, error))
        return 0;
    std::lock_guard lock(mutex_);
    // The lowest port in the map becomes the main one, which RemoveListener(0), and so the usb
    // switch, never closes.
    mainPort_ = listeners_.begin()->first;
    // Loops holding mutex_ but drops it around Authorize and RemoveListener, because both of those
    // lock mutex_ themselves.
    helper_ = std::thread([this] {
        std::unique_lock lk(mutex_);
        std::optional<Clock::time_point> authAt;
        while (!stopping_) {
            // The deadline is fixed once, at the first pass after a key is seen; with a 2000 ms
            // delay, authorisation happens at or a little after key time plus 2 s, checked roughly
            // every 50 ms.
            if (!authAt && keySeen_ && config_.auth == AuthMode::Delay)
                authAt = Clock::now() + config_.authDelay;
            if (authAt && Clock::now() >= *authAt && !authorized_) {
                lk.unlock();
                Authorize();
                lk.lock();
            }
            if (usbPending_) {
                // Cleared before unlocking, so a usb request that arrives during the removal sets
                // the flag again and gets its own pass.
                usbPending_ = false;
                lk.unlock();
                std::this_thread::sleep_for(50ms); // let the reply reach the host first
                RemoveListener(0);
                lk.lock();
            }
            // Wakes on KeyOffered, SwitchToUsbSoon or Stop, or after 50 ms at the latest to
            // recheck the deadline.
            changed_.wait_for(lk, 50ms);
        }
    });
    log_.Event("phone-started", {{"address", config_.address}, {"port", mainPort_}});
    return mainPort_;
}

bool PhoneDaemon::AddListener(uint16_t port, std::string &error)
{
    auto listener = std::make_unique<Listener>();
    // Binds before taking mutex_, so a slow bind does not stall the adb connections.
    listener->fd = ListenTcp(config_.address, port);
    if (!listener->fd.Valid()) {
        error = "cannot listen on " + config_.address + ":" + std::to_string(port);
        return false;
    }
    listener->port = LocalPort(listener->fd.Get());
    Listener *raw = listener.get();
    std::lock_guard lock(mutex_);
    // On a port already listened on, the new socket is dropped and true is returned, so tcpip to
    // an open port succeeds; while stopping on a new port it returns false with error left
    // untouched.
    if (stopping_ || listeners_.count(raw->port))
        return listeners_.count(raw->port) > 0;
    // Thread start and map insertion happen under one lock, so Stop always finds the thread to
    // join.
    raw->thread = std::thread([this, raw] { AcceptLoop(raw); });
    listeners_[raw->port] = std::move(listener);
    return true;
}

void PhoneDaemon::AcceptLoop(Listener *listener)
{
    while (!listener->stop) {
        // The 100 ms limit makes the loop recheck stop, so joins in RemoveListener and Stop wait
        // about that long.
        UniqueFd fd = AcceptWithin(listener->fd.Get(), 100ms);
        if (!fd.Valid())
            continue;
        // Shared because both the Connection entry and the connection's own thread hold it.
        auto adb = std::make_shared<AdbConnection>(*this, std::move(fd), listener->port);
        std::lock_guard lock(mutex_);
        // Finished connections are joined lazily, whenever a new one arrives; during stopping the
        // new connection is dropped instead of started.
        ReapConnections(false);
        if (stopping_)
            continue;
        connections_.push_back({adb, std::thread([adb] { adb->Run(); })});
    }
}

// Port 0 removes every listener but the main one (the switch back to USB).
void PhoneDaemon::RemoveListener(uint16_t port)
{
    // Listeners are moved out under the lock and joined after it is released, because AcceptLoop
    // takes mutex_ after each accept and would otherwise deadlock.
    std::vector<std::unique_ptr<Listener>> removed;
    {
        std::lock_guard lock(mutex_);
        for (auto it = listeners_.begin(); it != listeners_.end();) {
            // With main port 40000 and a tcpip port 5555, RemoveListener(0) removes only 5555,
            // while RemoveListener(40000) removes the main one too.
            if ((port == 0 && it->first != mainPort_) || it->first == port) {
                it->second->stop = true;
                removed.push_back(std::move(it->second));
                it = listeners_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &l : removed) {
        l->thread.join();
        // Closes the connections accepted on that port, matched by local port; they stay in
        // connections_ until reaped.
        CloseConnections(l->port);
        log_.Event("stopped-listening", {{"port", l->port}});
    }
}

// An empty onlyPort means every connection; Close only asks, and each thread ends on its own time.
void PhoneDaemon::CloseConnections(std::optional<uint16_t> onlyPort)
{
    std::lock_guard lock(mutex_);
    for (auto &c : connections_)
        if (!onlyPort || c.adb->LocalPort() == *onlyPort)
            c.adb->Close();
}

// Caller holds mutex_.
void PhoneDaemon::ReapConnections(bool all)
{
    for (auto it = connections_.begin(); it != connections_.end();) {
        // Callers here pass false, so only connections that report finished are joined, and those
        // joins return promptly.
        if (all || it->adb->Finished()) {
            it->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

// Ordered: stopping_ first, so no listener or connection is added; then servers, which may be
// blocking connections; then helper, listeners and connections. Connection threads are joined
// outside the lock because they call methods that take mutex_.
void PhoneDaemon::Stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    {
        std::lock_guard lock(serversMutex_);
        // A server registered after this point is stopped as soon as AddServer sees the flag.
        serversStopped_ = true;
        for (DeviceServer *server : servers_)
            server->Stop();
    }
    changed_.notify_all();
    // Not joinable when Start failed or never ran.
    if (helper_.joinable())
        helper_.join();
    std::vector<std::unique_ptr<Listener>> all;
    {
        std::lock_guard lock(mutex_);
        for (auto &[port, l] : listeners_) {
            l->stop = true;
            all.push_back(std::move(l));
        }
        listeners_.clear();
    }
    for (auto &l : all)
        l->thread.join();
    // Called outside any block because CloseConnections locks mutex_ itself.
    CloseConnections(std::nullopt);
    std::vector<Connection> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto &c : connections)
        c.thread.join();
}

void PhoneDaemon::Vanish()
{
    // Ports are collected first because RemoveListener takes mutex_ and joins threads.
    std::vector<uint16_t> ports;
    {
        std::lock_guard lock(mutex_);
        for (auto &[port, l] : listeners_)
            ports.push_back(port);
    }
    for (uint16_t port : ports) {
        RemoveListener(port);
        std::lock_guard lock(mutex_);
        vanishedPorts_.insert(port);
    }
    CloseConnections(std::nullopt);
    log_.Event("vanished");
}

void PhoneDaemon::Appear()
{
    // Swapping empties the set, so a second Appear without a Vanish in between does nothing; a
    // port that cannot be bound again is logged and forgotten.
    std::set<uint16_t> ports;
    {
        std::lock_guard lock(mutex_);
        ports.swap(vanishedPorts_);
    }
    for (uint16_t port : ports) {
        std::string error;
        if (!AddListener(port, error))
            log_.Event("appear-failed", {{"error", error}});
    }
    log_.Event("appeared");
}

std::string PhoneDaemon::Banner() const
{
    return "device::ro.product.name=" + config_.product + ";ro.product.model=" + config_.model +
           ";ro.product.device=" + config_.device + ";features=shell_v2,cmd,stat_v2";
}

ShellResult PhoneDaemon::ShellCommand(const std::string &command) const
{
    // Splits on whitespace. getprop, ip route, echo, true and false are understood; anything else
    // gets the shell's not-found message and exit code 127.
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
        return {};
    const std::map<std::string, std::string> props = {
        {"ro.product.manufacturer", config_.manufacturer},
        {"ro.product.locale", config_.locale},
        {"ro.product.model", config_.model},
        {"ro.product.name", config_.product},
        {"ro.product.device", config_.device},
        {"ro.build.version.release", "10"},
        {"ro.build.version.sdk", "29"},
    };
    if (words[0] == "getprop") {
        // A bare getprop lists every property in key order as "[key]: [value]"; an unknown name
        // yields an empty line with exit code 0.
        if (words.size() == 1) {
            std::string all;
            for (const auto &[k, v] : props)
                all += "[" + k + "]: [" + v + "]\n";
            return {all, "", 0};
        }
        const auto it = props.find(words[1]);
        return {(it == props.end() ? "" : it->second) + "\n", "", 0};
    }
    if (words[0] == "ip" && words.size() >= 2 && words[1] == "route") {
        // iproute2's lines, trailing space included: mobile data first, so a reader must look
        // for the wlan line rather than take the first. The mobile address is only ever text.
        std::string routes = "10.120.33.0/24 dev rmnet_data1 proto kernel scope link src 10.120.33.7 \n";
        // Without wlan only the mobile line is present, so a reader finds no wlan address.
        if (config_.wlan)
            routes += "127.0.0.0/8 dev wlan0 proto kernel scope link src " + config_.address + " \n";
        return {routes, "", 0};
    }
    if (words[0] == "echo") {
        // Takes the text after "echo" in the original command rather than the joined words, so
        // inner spacing survives: "echo  a   b" prints "a   b".
        std::string rest = command.substr(command.find("echo") + 4);
        rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
        return {rest + "\n", "", 0};
    }
    if (words[0] == "true")
        return {};
    if (words[0] == "false")
        return {"", "", 1};
    return {"", "/system/bin/sh: " + words[0] + ": inaccessible or not found\n", 127};
}

void PhoneDaemon::KeyOffered()
{
    // Matters only in Delay mode, where the helper starts the countdown from this.
    keySeen_ = true;
    changed_.notify_all();
}

void PhoneDaemon::Authorize()
{
    // Set before the loop, so a connection accepted meanwhile starts out authorised; the existing
    // ones are called outside mutex_.
    authorized_ = true;
    std::vector<std::shared_ptr<AdbConnection>> all;
    {
        std::lock_guard lock(mutex_);
        for (auto &c : connections_)
            all.push_back(c.adb);
    }
    for (auto &adb : all)
        adb->Authorize();
    log_.Event("authorized");
}

bool PhoneDaemon::ListenTcpip(const std::string &port)
{
    uint16_t value = 0;
    // The whole text must be a decimal number from 1 to 65535; "", "0", "5555x" and "70000" are
    // refused without touching the listeners.
    const auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc{} || p != port.data() + port.size() || value == 0)
        return false;
    std::string error;
    const bool ok = AddListener(value, error);
    log_.Event("tcpip", {{"port", value}, {"ok", ok}});
    return ok;
}

void PhoneDaemon::SwitchToUsbSoon()
{
    {
        std::lock_guard lock(mutex_);
        // The helper removes the listeners about 50 ms later, so the reply to usb can still leave
        // on a connection that is about to close.
        usbPending_ = true;
    }
    changed_.notify_all();
    log_.Event("usb");
}

bool PhoneDaemon::ListenAbstract(const std::string &name, AbstractListener *listener)
{
    std::lock_guard lock(mutex_);
    // One listener per name: a second registration of the same name returns false.
    return abstract_.emplace(name, listener).second;
}

void PhoneDaemon::UnlistenAbstract(const std::string &name, AbstractListener *listener)
{
    std::lock_guard lock(mutex_);
    auto it = abstract_.find(name);
    // Only the registrant can unregister, so a late call for a name already taken by another
    // listener does nothing.
    if (it != abstract_.end() && it->second == listener)
        abstract_.erase(it);
}

bool PhoneDaemon::HasAbstractListener(const std::string &name)
{
    std::lock_guard lock(mutex_);
    return abstract_.count(name) > 0;
}

void PhoneDaemon::ConnectAbstract(const std::string &name, UniqueFd fd)
{
    std::lock_guard lock(mutex_);
    auto it = abstract_.find(name);
    // With no listener for the name, the stream is destroyed here.
    if (it != abstract_.end())
        it->second->Offer(std::move(fd));
}

std::optional<FileEntry> PhoneDaemon::StatFile(const std::string &path)
{
    std::lock_guard lock(mutex_);
    auto it = files_.find(NormalisedPath(path));
    if (it == files_.end())
        return std::nullopt;
    return it->second;
}

bool PhoneDaemon::StoreFile(const std::string &path, const FileEntry &entry, std::string &error)
{
    const std::string p = NormalisedPath(path);
    {
        std::lock_guard lock(mutex_);
        auto it = files_.find(p);
        // The directory check comes first, so pushing to "/sdcard" reports "Is a directory" rather
        // than a permission error; any existing file entry is replaced.
        if (it != files_.end() && (it->second.mode & S_IFMT) == S_IFDIR) {
            error = "couldn't create file: Is a directory";
            return false;
        }
        if (!WritablePlace(p)) {
            error = "couldn't create file: Permission denied";
            return false;
        }
        files_[p] = entry;
    }
    // Logged outside the lock; the mode's type bits are masked off.
    log_.Event("push", {{"path", p}, {"bytes", entry.size}, {"mode", entry.mode & 07777}});
    return true;
}

bool PhoneDaemon::HasFile(const std::string &path)
{
    const auto entry = StatFile(path);
    // Only entries whose stored mode marks a regular file count, so directories never do.
    return entry && (entry->mode & S_IFMT) == S_IFREG;
}

void PhoneDaemon::AddServer(DeviceServer *server)
{
    std::lock_guard lock(serversMutex_);
    servers_.insert(server);
    // Covers a server that registers after Stop has already run.
    if (serversStopped_)
        server->Stop();
}

void PhoneDaemon::RemoveServer(DeviceServer *server)
{
    std::lock_guard lock(serversMutex_);
    servers_.erase(server);
}

void PhoneDaemon::Command(const nlohmann::json &cmd)
{
    // Each flag is honoured on its own, in the order authorize, vanish, appear, drop; the whole
    // object then goes to every server under serversMutex_ only, so a blocked server holds back
    // AddServer and RemoveServer but not the adb connections.
    log_.Event("phone-command", {{"command", cmd}});
    if (cmd.value("authorize", false))
        Authorize();
    if (cmd.value("vanish", false))
        Vanish();
    if (cmd.value("appear", false))
        Appear();
    if (cmd.value("drop", false))
        CloseConnections(std::nullopt);
    std::lock_guard lock(serversMutex_);
    for (DeviceServer *server : servers_)
        server->Command(cmd);
}

} // namespace pivrel::simphone
