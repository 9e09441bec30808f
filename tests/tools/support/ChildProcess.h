#pragma once
// A child process that a test owns: started from an argument vector with extra environment,
// its standard output and error read through one pipe, ended by its pid.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pivrel::testing {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // `env` entries are set (or replace) in the inherited environment.
    bool Start(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env = {});
    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the end; the exit code, or nullopt after `timeout` (the child keeps running).
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL when it has not ended within `grace`; reaps it.
    void Terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
    void Kill();
    // Reads output until `needle` appears or `timeout` passes; the output so far.
    bool WaitForOutput(const std::string &needle, std::chrono::milliseconds timeout);
    // Reads until the output pipe ends (every writer closed it) or `timeout` passes.
    void ReadToEnd(std::chrono::milliseconds timeout);
    // Output read so far (plus whatever is ready now).
    const std::string &Output();

private:
    void Drain(int timeoutMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    std::optional<int> exitCode_;
    std::string output_;
};

struct CommandResult {
    int exitCode = -1; // -1 when it did not end in time or could not start
    std::string output;
};

// Runs a command to its end (bounded by `timeout`), with stdout and stderr captured together.
CommandResult RunCommand(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env = {},
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

} // namespace pivrel::testing
