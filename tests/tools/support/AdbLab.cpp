/*
 * Runs a private adb server on a probed loopback port and simulated phone processes on random
 * 127.0.0.X addresses, with all files in one TempDir. Start fills env_, and every later Adb,
 * StartAdb and WaitForState call passes that environment to its adb client, so Start must come
 * first. AddPhone launches the phone program, reads back the port it listens on and keeps the
 * process in phones_. Command writes lines to a phone's command path and LogTails gathers the
 * logs. The destructor ends the phones before the server.
 */
#include "tests/tools/support/AdbLab.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <random>
#include <thread>

namespace pivrel::testing {

using namespace std::chrono_literals;

namespace {

// Binds host:port to see whether it is free; the bound port, or 0.
uint16_t Probe(const std::string &host, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    uint16_t result = 0;
    socklen_t len = sizeof addr;
    // Binding port 0 lets the kernel pick a free port, which getsockname reads back; closing the
    // socket frees it again, so the port is free only at the moment of asking.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        result = ntohs(addr.sin_port);
    ::close(fd);
    return result;
}

} // namespace

uint16_t FreeLoopbackPort() { return Probe("127.0.0.1", 0); }

AdbLab::AdbLab() = default;

AdbLab::~AdbLab()
{
    for (auto &phone : phones_)
        phone->process.Terminate();
    server_.Terminate();
}

bool AdbLab::Start()
{
    const std::string home = dir_.File("home");
    std::filesystem::create_directories(home);
    // A port taken between the probe and the server's bind shows as the server ending: try another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        serverPort_ = FreeLoopbackPort();
        const std::string port = std::to_string(serverPort_);
        // Clients name the server by a socket spec that adb does not count as local, so a client
        // that finds no server fails instead of starting a daemon nobody would end.
        env_ = {{"HOME", home},
                {"ADB_EMU", "0"},
                {"ANDROID_ADB_LOG_PATH", dir_.File("adb.log")},
                {"ANDROID_ADB_SERVER_PORT", port},
                {"ADB_SERVER_SOCKET", "tcp:127.0.0.1:" + port}};
        // A Start that fails, for instance with no adb on PATH, ends everything at once; only a
        // server that exits after starting leads to another attempt on a new port.
        if (!server_.Start({"adb", "-P", port, "nodaemon", "server"}, env_))
            return false;
        const auto until = std::chrono::steady_clock::now() + 10s;
        // Polls "adb devices" every 20 ms for up to 10 s, and a zero exit means a client reached
        // the server. If the server process ends first, the loop stops, the server is reaped and
        // the next attempt probes again.
        while (server_.Running() && std::chrono::steady_clock::now() < until) {
            if (Adb({"devices"}, 2s).exitCode == 0)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        server_.Terminate();
    }
    return false;
}

SimPhone *AdbLab::AddPhone(const std::vector<std::string> &options)
{
    std::mt19937 random{std::random_device{}()};
    std::string address;
    for (int attempt = 0; attempt < 50 && address.empty(); ++attempt) {
        const std::string candidate = "127.0.0." + std::to_string(2 + random() % 250);
        if (Probe(candidate, 5555) == 5555)
            address = candidate;
    }
    if (address.empty())
        return nullptr;
    auto phone = std::make_unique<SimPhone>();
    phone->address = address;
    // The tag is the count of phones kept so far, so the first phone writes phone0.jsonl and
    // phone0.commands.
    const std::string tag = std::to_string(phones_.size());
    phone->log = dir_.File("phone" + tag + ".jsonl");
    phone->commands = dir_.File("phone" + tag + ".commands");
    std::vector<std::string> argv = {PIVREL_SIMPHONE_PROGRAM, "--address", address, "--log", phone->log, "--commands",
                                     phone->commands,         "--fps",     "15"};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!phone->process.Start(argv))
        return nullptr;
    const std::string prefix = "listening " + address + ":";
    if (!phone->process.WaitForOutput("\n", 10s))
        return nullptr;
    const std::string &out = phone->process.Output();
    const auto at = out.find(prefix);
    if (at == std::string::npos)
        return nullptr;
    phone->port = static_cast<uint16_t>(std::stoi(out.substr(at + prefix.size())));
    phones_.push_back(std::move(phone));
    return phones_.back().get();
}

CommandResult AdbLab::Adb(const std::vector<std::string> &args, std::chrono::milliseconds timeout)
{
    std::vector<std::string> argv = {"adb"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, env_, timeout);
}

bool AdbLab::StartAdb(ChildProcess &child, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {"adb"};
    argv.insert(argv.end(), args.begin(), args.end());
    return child.Start(argv, env_);
}

bool AdbLab::Command(const SimPhone &phone, const std::string &line)
{
    const auto until = std::chrono::steady_clock::now() + 5s;
    int fd = -1;
    while (fd < 0 && std::chrono::steady_clock::now() < until) {
        // The open has no O_CREAT, so it fails until the phone has made the path; it is retried
        // every 10 ms for up to 5 s.
        fd = ::open(phone.commands.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            std::this_thread::sleep_for(10ms);
    }
    if (fd < 0)
        return false;
    const std::string text = line + "\n";
    // A short write counts as failure, and the added newline ends the single command line.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

std::string AdbLab::LogTails(size_t lines) const
{
    // Keeps only the last `lines` lines in a deque while reading, and a missing file gives just
    // the "--- path" header.
    auto tail = [lines](const std::string &path) {
        std::ifstream in(path);
        std::deque<std::string> last;
        for (std::string line; std::getline(in, line);) {
            last.push_back(line);
            if (last.size() > lines)
                last.pop_front();
        }
        std::string out = "--- " + path + "\n";
        for (const auto &line : last)
            out += line + "\n";
        return out;
    };
    std::string out;
    for (const auto &phone : phones_)
        out += tail(phone->log);
    return out + tail(dir_.File("adb.log"));
}

bool AdbLab::WaitForState(const std::string &serial, const std::string &state, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string out = Adb({"devices"}, 5s).output;
        // The state must be followed by a newline, so a longer state that merely begins with
        // `state` does not match.
        if (out.find(serial + "\t" + state + "\n") != std::string::npos)
            return true;
        // The list is checked at least once even with a zero timeout, and each poll may itself
        // take up to 5 s, so the total can run past `timeout`.
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

} // namespace pivrel::testing
