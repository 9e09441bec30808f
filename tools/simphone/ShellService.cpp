/*
 * Serves adb shell streams for the simulated phone. RunShellService parses the service string for
 * the command and the v2 flag. A command containing app_process launches a DeviceServer on the
 * stream; any other command is answered from PhoneDaemon::ShellCommand. Output goes through
 * ShellOutput: framed streams carry stdout, stderr and exit frames, while raw streams get only the
 * text and no exit code.
 */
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
    void Out(const std::string &text) { Write(1, text); }
    void Err(const std::string &text) { Write(2, text); }
    void Exit(int code)
    {
        // Only the low byte of the code is sent; a raw stream receives no exit code at all.
        if (framed_)
            Write(3, std::string(1, static_cast<char>(code & 0xff)));
    }

private:
    void Write(uint8_t id, const std::string &text)
    {
        // Empty stdout or stderr produces no frame, but the exit frame is always written.
        if (text.empty() && id != 3)
            return;
        // Keeps a frame from the watcher-era server thread and one from this thread from
        // interleaving on the stream.
        std::lock_guard lock(mutex_);
        if (framed_) {
            const auto frame = EncodeShellFrame(id, text);
            WriteAll(fd_, frame.data(), frame.size());
        } else {
            WriteAll(fd_, text.data(), text.size());
        }
    }

    int fd_;
    bool framed_;
    std::mutex mutex_;
};

// The jar a launch names with CLASSPATH=..., or empty.
std::string ClassPathOf(const std::string &command)
{
    // "CLASSPATH=/data/local/tmp/s.jar app_process ..." yields "/data/local/tmp/s.jar"; with no
    // space after it, the rest of the command is returned.
    const auto at = command.find("CLASSPATH=");
    if (at == std::string::npos)
        return {};
    // 10 is the length of "CLASSPATH=".
    const auto start = at + 10;
    return command.substr(start, command.find(' ', start) - start);
}

// Runs the launch; the exit code (already written to the stream when the server ran).
int RunServer(const std::string &command, int fd, ShellOutput &output, PhoneDaemon &phone,
              const std::shared_ptr<AdbConnection> &connection)
{
    const std::string jar = ClassPathOf(command);
    // The jar must already have been pushed as a regular file.
    if (jar.empty() || !phone.HasFile(jar)) {
        output.Err("Error: Could not find class 'lab.pivrel.Server' (CLASSPATH " + jar + " is missing)\n");
        output.Exit(1);
        return 1;
    }
    // Starts from the phone's server options, which the launch words then override.
    ServerConfig config = phone.ServerOptions();
    std::string error;
    // The whole command is passed as one word, and ParseLaunchWords splits it.
    if (!ParseLaunchWords({command}, config, error)) {
        output.Err("Error: " + error + "\n");
        output.Exit(1);
        return 1;
    }
    if (config.fault == ServerFault::ExitAtOnce) {
        // Reports success without connecting anywhere.
        output.Exit(0);
        return 0;
    }
    AdbServerLink link(phone, connection);
    DeviceServer server(config, link, phone.Log());
    // Registered so phone commands and Stop reach it; it is removed again before it goes out of
    // scope.
    phone.AddServer(&server);
    // The stream ending (the adb client killed) ends the server; stdin frames are ignored.
    std::thread watcher([fd, &server] {
        char buffer[4096];
        // Reads until end of stream or an error, discarding the data.
        while (ReadSome(fd, buffer, sizeof buffer) > 0) {
        }
        server.Stop();
    });
    const int code = server.Run();
    phone.RemoveServer(&server);
    output.Exit(code);
    ::shutdown(fd, SHUT_RD);
    watcher.join();
    return code;
}

} // namespace

ShellRequest ParseShellService(const std::string &service)
{
    ShellRequest request;
    const auto colon = service.find(':');
    if (colon == std::string::npos)
        return request;
    const std::string head = service.substr(0, colon);
    request.command = service.substr(colon + 1);
    // "shell,v2,raw:ls" gives the command "ls" in framed mode; options other than v2 are ignored,
    // and a service without a colon gives an empty, unframed command.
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

std::vector<uint8_t> EncodeShellFrame(uint8_t id, const std::string &data)
{
    std::vector<uint8_t> out;
    out.reserve(5 + data.size());
    out.push_back(id);
    // The length goes out as four little-endian bytes: id 1 with "hi" encodes as 01 02 00 00 00
    // 'h' 'i'.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void RunShellService(const std::string &service, UniqueFd fd, PhoneDaemon &phone,
                     const std::shared_ptr<AdbConnection> &connection)
{
    const ShellRequest request = ParseShellService(service);
    ShellOutput output(fd.Get(), request.framed);
    int code;
    // Any command that mentions app_process is treated as a server launch.
    if (request.command.find("app_process") != std::string::npos) {
        code = RunServer(request.command, fd.Get(), output, phone, connection);
    } else {
        const ShellResult result = phone.ShellCommand(request.command);
        output.Out(result.out);
        output.Err(result.err);
        output.Exit(result.exitCode);
        code = result.exitCode;
    }
    phone.Log().Event("shell", {{"command", request.command}, {"v2", request.framed}, {"exit_code", code}});
}

} // namespace pivrel::simphone
