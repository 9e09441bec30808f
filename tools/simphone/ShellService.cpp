#include "tools/simphone/ShellService.h"

#include "tools/simphone/AdbServerLink.h"
#include "tools/simphone/DeviceServer.h"
#include "tools/simphone/PhoneDaemon.h"
#include "tools/simphone/SocketIo.h"

#include <sys/socket.h>

#include <mutex>
#include <thread>

namespace pivrel::simphone {

namespace {

// Writes a shell's output in the form its stream uses; safe from two threads.
class ShellOutput {
public:
    ShellOutput(int fd, bool framed) : fd_(fd), framed_(framed) {}
    void out(const std::string &text) { write(1, text); }
    void err(const std::string &text) { write(2, text); }
    void exit(int code)
    {
        if (framed_)
            write(3, std::string(1, static_cast<char>(code & 0xff)));
    }

private:
    void write(uint8_t id, const std::string &text)
    {
        if (text.empty() && id != 3)
            return;
        std::lock_guard lock(mutex_);
        if (framed_) {
            const auto frame = encodeShellFrame(id, text);
            writeAll(fd_, frame.data(), frame.size());
        } else {
            writeAll(fd_, text.data(), text.size());
        }
    }

    int fd_;
    bool framed_;
    std::mutex mutex_;
};

// The jar a launch names with CLASSPATH=..., or empty.
std::string classPathOf(const std::string &command)
{
    const auto at = command.find("CLASSPATH=");
    if (at == std::string::npos)
        return {};
    const auto start = at + 10;
    return command.substr(start, command.find(' ', start) - start);
}

// Runs the launch; the exit code (already written to the stream when the server ran).
int runServer(const std::string &command, int fd, ShellOutput &output, PhoneDaemon &phone,
              const std::shared_ptr<AdbConnection> &connection)
{
    const std::string jar = classPathOf(command);
    if (jar.empty() || !phone.hasFile(jar)) {
        output.err("Error: Could not find class 'lab.pivrel.Server' (CLASSPATH " + jar + " is missing)\n");
        output.exit(1);
        return 1;
    }
    ServerConfig config = phone.serverConfig();
    std::string error;
    if (!parseLaunchWords({command}, config, error)) {
        output.err("Error: " + error + "\n");
        output.exit(1);
        return 1;
    }
    if (config.fault == ServerFault::ExitAtOnce) {
        output.exit(0);
        return 0;
    }
    AdbServerLink link(phone, connection);
    DeviceServer server(config, link, phone.log());
    phone.addServer(&server);
    // The stream ending (the adb client killed) ends the server; stdin frames are ignored.
    std::thread watcher([fd, &server] {
        char buffer[4096];
        while (readSome(fd, buffer, sizeof buffer) > 0) {
        }
        server.stop();
    });
    const int code = server.run();
    phone.removeServer(&server);
    output.exit(code);
    ::shutdown(fd, SHUT_RD);
    watcher.join();
    return code;
}

} // namespace

ShellRequest parseShellService(const std::string &service)
{
    ShellRequest request;
    const auto colon = service.find(':');
    if (colon == std::string::npos)
        return request;
    const std::string head = service.substr(0, colon);
    request.command = service.substr(colon + 1);
    if (head.rfind("shell,", 0) == 0) {
        size_t start = 6;
        while (start <= head.size()) {
            const auto comma = head.find(',', start);
            const std::string arg = head.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (arg == "v2")
                request.framed = true;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return request;
}

std::vector<uint8_t> encodeShellFrame(uint8_t id, const std::string &data)
{
    std::vector<uint8_t> out;
    out.reserve(5 + data.size());
    out.push_back(id);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void runShellService(const std::string &service, UniqueFd fd, PhoneDaemon &phone,
                     const std::shared_ptr<AdbConnection> &connection)
{
    const ShellRequest request = parseShellService(service);
    ShellOutput output(fd.get(), request.framed);
    int code;
    if (request.command.find("app_process") != std::string::npos) {
        code = runServer(request.command, fd.get(), output, phone, connection);
    } else {
        const ShellResult result = phone.shellCommand(request.command);
        output.out(result.out);
        output.err(result.err);
        output.exit(result.exitCode);
        code = result.exitCode;
    }
    phone.log().event("shell", {{"command", request.command}, {"v2", request.framed}, {"exit_code", code}});
}

} // namespace pivrel::simphone
