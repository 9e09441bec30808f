#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pivrel {

// Exit code reported for a process ended by a signal: 128 + the signal number,
// as a shell reports it.
constexpr std::uint32_t kSignalExitBase = 128;

struct SpawnRequest {
    // argv[0] is the program: a path, or a bare name searched on PATH.
    std::vector<std::string> argv;
    // Current folder of the child; empty keeps ours.
    std::string workDir;
    // This descriptor becomes the child's stdout and stderr; -1 gives /dev/null.
    int outputFd = -1;
    // The child reads our stdin (or /dev/null when ours is closed); otherwise /dev/null.
    bool inheritStdin = false;
    // When set, this descriptor becomes the child's stdin instead.
    int inputFd = -1;
    // The child leads a session of its own, apart from our terminal and process group.
    bool newSession = false;
};

// An owned child process. Until the process has been waited for, its pid
// cannot be reused, so Terminate never hits a stranger.
//
// Threads: Wait, WaitFor, Terminate, Pid and ExitCode may run at the same time
// on different threads (one thread waits while another terminates).
// Moving and destroying the handle must not overlap with any other call.
class ProcessHandle {
public:
    ProcessHandle();
    // A child that has not ended yet is left running and reaped in the
    // background once it ends; it is not killed.
    ~ProcessHandle();
    ProcessHandle(ProcessHandle &&) noexcept;
    ProcessHandle &operator=(ProcessHandle &&) noexcept;

    bool Valid() const { return state_ != nullptr; }
    // 0 for an empty handle.
    pid_t Pid() const;

    // Blocks without a time-out until the process has ended; returns its exit code.
    std::uint32_t Wait();
    // Waits at most timeoutMs (0: only looks); true when the process has ended.
    bool WaitFor(int timeoutMs);
    // The exit code once the process has ended (see kSignalExitBase), else 0.
    std::uint32_t ExitCode() const;
    // Sends SIGKILL unless the process has already been waited for.
    void Terminate();

    struct State;

private:
    friend ProcessHandle SpawnProcess(const SpawnRequest &request);

    // Starts a program that outlives us untouched: in a session of its own, with
    // /dev/null for its standard descriptors and nothing else inherited. False
    // when it cannot be started.
    bool StartDetached(std::vector<std::string> argv, const std::string &workDir);
    explicit ProcessHandle(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

// Starts a child that holds exactly descriptors 0, 1 and 2, with default
// signal handling and an empty signal mask, and our environment with this
// process's start mark (StartMark.h). An empty handle when the program
// cannot be started (missing, not executable, bad folder).
ProcessHandle SpawnProcess(const SpawnRequest &request);

// Starts a program that outlives us untouched: in a session of its own, with
// /dev/null for its standard descriptors and nothing else inherited. False
// when it cannot be started.
bool StartDetached(std::vector<std::string> argv, const std::string &workDir);

} // namespace pivrel
