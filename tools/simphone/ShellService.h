#pragma once
// The phone's shell service: "shell,v2,...:CMD" (framed stdout, stderr and exit code),
// "shell:CMD" and "exec:CMD" (raw output). The device-side server launch runs the simulated
// server for as long as the stream lives.

#include "platform/files/UniqueFd.h"

#include <memory>
#include <string>
#include <vector>

namespace pivrel::simphone {

class AdbConnection;
class PhoneDaemon;

struct ShellRequest {
    bool framed = false; // shell protocol v2
    std::string command;
};

ShellRequest ParseShellService(const std::string &service);

// Shell protocol v2 frame: id (0 stdin, 1 stdout, 2 stderr, 3 exit, 4 close stdin, 5 window size),
// 32-bit little-endian length, data.
std::vector<uint8_t> EncodeShellFrame(uint8_t id, const std::string &data);

void RunShellService(const std::string &service, UniqueFd fd, PhoneDaemon &phone,
                     const std::shared_ptr<AdbConnection> &connection);

} // namespace pivrel::simphone
