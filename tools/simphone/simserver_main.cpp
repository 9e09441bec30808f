// pivrel-simserver: the simulated device-side server as a process of its own, started by the
// scripted adb stand-in in place of the phone's app_process. See README.md.

#include "tools/simphone/CommandReader.h"
#include "tools/simphone/DeviceServer.h"
#include "tools/simphone/EventLog.h"
#include "tools/simphone/ForwardStandIn.h"
#include "tools/simphone/ServerConfig.h"
#include "tools/simphone/ServerLink.h"

#include <csignal>
#include <iostream>

using namespace pivrel::simphone;

int main(int argc, char **argv)
{
    // Ignoring SIGPIPE makes writes to a closed peer fail with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--forward-stand-in")
        return RunForwardStandIn(std::vector<std::string>(args.begin() + 1, args.end()));
    ServerConfig config;
    std::string error;
    if (!ParseServerCommandLine(args, config, error)) {
        std::cerr << "pivrel-simserver: " << error << '\n';
        return 2;
    }
    EventLog log(config.logPath);
    if (config.fault == ServerFault::ExitAtOnce) {
        log.Event("exit-at-once");
        return 0;
    }
    TcpServerLink tcp(config.host, config.port);
    StandInForwardLink standIn(config.port);
    // Both links are built, but only the one the config chooses is handed to the server.
    ServerLink &link = config.viaForwardStandIn ? static_cast<ServerLink &>(standIn) : tcp;
    DeviceServer server(config, link, log);
    CommandReader commands;
    if (!config.commandsPath.empty() &&
        !commands.Start(
            config.commandsPath, [&server](const nlohmann::json &cmd) { server.Command(cmd); }, error)) {
        std::cerr << "pivrel-simserver: " << error << '\n';
        return 2;
    }
    const int code = server.Run();
    commands.Stop();
    return code;
}
