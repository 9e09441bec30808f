// pivrel-simphone: a simulated Android phone that the real adb connects to over TCP.
// See README.md.

#include "tools/simphone/CommandReader.h"
#include "tools/simphone/PhoneDaemon.h"

#include <csignal>
#include <iostream>

using namespace pivrel::simphone;

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    PhoneConfig config;
    std::string error;
    if (!ParsePhoneCommandLine(std::vector<std::string>(argv + 1, argv + argc), config, error)) {
        std::cerr << "pivrel-simphone: " << error << '\n';
        return 2;
    }
    // Every thread inherits the blocked signals; the main thread takes them with sigwait.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    PhoneDaemon phone(config);
    const uint16_t port = phone.Start(error);
    if (port == 0) {
        std::cerr << "pivrel-simphone: " << error << '\n';
        return 1;
    }
    CommandReader commands;
    if (!config.commandsPath.empty() &&
        !commands.Start(
            config.commandsPath, [&phone](const nlohmann::json &cmd) { phone.Command(cmd); }, error)) {
        std::cerr << "pivrel-simphone: " << error << '\n';
        return 1;
    }
    std::cout << "listening " << config.address << ":" << port << std::endl;
    int signal = 0;
    sigwait(&signals, &signal);
    commands.Stop();
    phone.Stop();
    return 0;
}
