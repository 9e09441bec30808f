#pragma once

#include "bridge/ProcessRoutines.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/platform/process/TempFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace pivrel::test {

// Points this process's adb commands at an adb server of their own: own port,
// home and log, no emulator scan. The first adb command starts that server;
// it is stopped when this object goes, and the environment is restored.
class PrivateAdbServer {
public:
    static bool AdbInstalled() { return !ProgramPath("adb").empty(); }

    PrivateAdbServer()
    {
        env_.Set("HOME", home_.Path());
        env_.Set("ANDROID_ADB_SERVER_PORT", std::to_string(FreeLoopbackPort()));
        env_.Set("ANDROID_ADB_LOG_PATH", home_ / "adb.log");
        env_.Set("ADB_EMU", "0");
    }
    ~PrivateAdbServer()
    {
        std::uint32_t exitCode = 0;
        RunCommand("adb kill-server", exitCode, home_.Path());
    }
    PrivateAdbServer(const PrivateAdbServer &) = delete;
    PrivateAdbServer &operator=(const PrivateAdbServer &) = delete;

    const std::string &Home() const { return home_.Path(); }

private:
    static int FreeLoopbackPort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
        getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
        close(probe);
        return ntohs(address.sin_port);
    }

    TempFolder home_;
    ScopedEnv env_;
};

} // namespace pivrel::test
