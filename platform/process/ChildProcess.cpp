/*
 * Starts child processes with posix_spawn and owns them through ProcessHandle, whose State holds
 * the pid, a pidfd when the kernel offers one, and the reaped flag and exit code under a mutex.
 * SpawnProcess sets up the child's descriptors, signals, argv and marked environment, then wraps
 * the new pid. Waiting first learns that the child ended without reaping it (Ended), then reaps
 * once (Reap), so the pid stays ours for Kill until reaped is set. A handle destroyed before its
 * child ends passes the State to a detached thread that waits and reaps.
 */
#include "ChildProcess.h"

#include "StartMark.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
// Debian 12's glibc header lacks C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace pivrel {

struct ProcessHandle::State {
    State(pid_t childPid, int childPidFd) : pid(childPid), pidFd(childPidFd) {}
    ~State()
    {
        if (pidFd >= 0)
            close(pidFd);
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    // Waits until the child has ended, without reaping it; timeoutMs < 0 waits for ever.
    bool Ended(int timeoutMs);
    void Reap();
    std::uint32_t ReapedExitCode()
    {
        std::lock_guard lock(mutex);
        return exitCode;
    }
    void Kill()
    {
        std::lock_guard lock(mutex);
        if (reaped)
            return; // the pid may belong to someone else by now
        if (pidFd >= 0)
            pidfd_send_signal(pidFd, SIGKILL, nullptr, 0);
        else
            kill(pid, SIGKILL);
    }

    const pid_t pid;
    const int pidFd; // -1 where the kernel has no pidfd_open; open until the state dies
    std::mutex mutex;
    bool reaped = false;        // guarded by mutex
    std::uint32_t exitCode = 0; // guarded by mutex
};

bool ProcessHandle::State::Ended(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // For a negative timeout the deadline is unused and remainingMs gives -1, which poll takes as
    // no limit. Example: timeoutMs 50 with 20 ms already spent leaves 30.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    auto remainingMs = [&] {
        if (timeoutMs < 0)
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    };
    {
        // Once reaped, the pid may name another process, so neither the pidfd nor the waitid path
        // may run.
        std::lock_guard lock(mutex);
        if (reaped)
            return true;
    }
    if (pidFd >= 0) {
        for (;;) {
            pollfd entry{pidFd, POLLIN, 0};
            const int ready = poll(&entry, 1, remainingMs());
            if (ready > 0)
                return true;
            // Zero means the time ran out; an interrupted poll is retried with the time that is
            // left.
            if (ready == 0 || errno != EINTR)
                return false;
        }
    }
    // Without pidfds: look without reaping, so the pid stays ours until Reap.
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the child a zombie so its pid cannot be reused; WNOHANG makes each call a
        // look, repeated every 5 ms until the deadline.
        const int flags = WEXITED | WNOWAIT | (timeoutMs < 0 ? 0 : WNOHANG);
        if (waitid(P_PID, static_cast<id_t>(pid), &info, flags) == 0) {
            // With WNOHANG and nothing ended, waitid succeeds but leaves si_pid zero, which is why
            // info is zeroed each round.
            if (info.si_pid != 0)
                return true;
        } else if (errno == ECHILD) {
            return true; // already reaped by another waiter
        } else if (errno != EINTR) {
            return false;
        }
        if (timeoutMs >= 0) {
            if (remainingMs() == 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

void ProcessHandle::State::Reap()
{
    std::lock_guard lock(mutex);
    if (reaped)
        return;
    int status = 0;
    pid_t result;
    do {
        // Runs under the mutex, so a concurrent Kill either signals before the reap or sees reaped
        // and does nothing.
        result = waitpid(pid, &status, 0);
    } while (result == -1 && errno == EINTR);
    // If waitpid fails, exitCode stays 0. Example: a child ended by SIGKILL, signal 9, reports 128
    // + 9 = 137.
    if (result == pid) {
        if (WIFEXITED(status))
            exitCode = static_cast<std::uint32_t>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            exitCode = kSignalExitBase + static_cast<std::uint32_t>(WTERMSIG(status));
    }
    // Set even when waitpid failed, so no later call waits on or signals this pid again.
    reaped = true;
}

ProcessHandle::ProcessHandle() = default;
ProcessHandle::ProcessHandle(std::unique_ptr<State> state) : state_(std::move(state)) {}
ProcessHandle::ProcessHandle(ProcessHandle &&) noexcept = default;
ProcessHandle &ProcessHandle::operator=(ProcessHandle &&) noexcept = default;

ProcessHandle::~ProcessHandle()
{
    if (!state_)
        return;
    // Ended(0) only looks; a child that has already ended is reaped here without a thread.
    if (state_->Ended(0)) {
        state_->Reap();
        return;
    }
    // No zombie left behind: a helper thread reaps the child when it ends.
    std::thread([state = std::move(state_)] {
        state->Ended(-1);
        state->Reap();
    }).detach();
}

pid_t ProcessHandle::Pid() const { return state_ ? state_->pid : 0; }

std::uint32_t ProcessHandle::Wait()
{
    if (!state_)
        return 0;
    // Ended's result is not checked; Reap's blocking waitpid still waits for the end.
    state_->Ended(-1);
    state_->Reap();
    return state_->ReapedExitCode();
}

bool ProcessHandle::WaitFor(int timeoutMs)
{
    if (!state_)
        return true;
    // A negative timeout becomes 0, a look only, so WaitFor never blocks without limit.
    if (!state_->Ended(timeoutMs < 0 ? 0 : timeoutMs))
        return false;
    state_->Reap();
    return true;
}

std::uint32_t ProcessHandle::ExitCode() const { return state_ ? state_->ReapedExitCode() : 0; }

void ProcessHandle::Terminate()
{
    if (state_)
        state_->Kill();
}

namespace {

// Pairs the init and destroy calls of the action list and attributes, so every early return frees
// them.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// A descriptor the child may inherit: open and not marked close-on-exec.
bool InheritableDescriptor(int fd)
{
    const int flags = fcntl(fd, F_GETFD);
    return flags != -1 && (flags & FD_CLOEXEC) == 0;
}

// Keeps a descriptor clear of 0..2, which the child's own standard handles take.
class RaisedDescriptor {
public:
    // Example: with outputFd 0 and an inputFd, the dup2 onto stdin would replace descriptor 0
    // before it was copied to 1 and 2; raising it to 3 or above avoids that.
    explicit RaisedDescriptor(int fd)
    {
        if (fd >= 0 && fd <= 2) {
            // Gives -1 when no descriptor is free; SpawnProcess then returns an empty handle.
            raised_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
            fd_ = raised_;
        } else {
            fd_ = fd;
        }
    }
    ~RaisedDescriptor()
    {
        if (raised_ >= 0)
            close(raised_);
    }
    RaisedDescriptor(const RaisedDescriptor &) = delete;
    RaisedDescriptor &operator=(const RaisedDescriptor &) = delete;
    int Get() const { return fd_; }

private:
    int fd_ = -1;
    int raised_ = -1;
};

} // namespace

ProcessHandle SpawnProcess(const SpawnRequest &request)
{
    if (request.argv.empty() || request.argv.front().empty())
        return {};
    const RaisedDescriptor output(request.outputFd);
    if (request.outputFd >= 0 && output.Get() < 0)
        return {};

    const RaisedDescriptor input(request.inputFd);
    if (request.inputFd >= 0 && input.Get() < 0)
        return {};

    SpawnSetup setup;
    // inputFd wins; else our stdin when asked for and inheritable; else /dev/null. Example:
    // inheritStdin set with our stdin closed gives /dev/null.
    if (input.Get() >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, input.Get(), STDIN_FILENO);
    else if (!(request.inheritStdin && InheritableDescriptor(STDIN_FILENO)))
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output.Get() >= 0) {
        posix_spawn_file_actions_adddup2(&setup.actions, output.Get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, output.Get(), STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Whatever another part of the process left inheritable stays with us.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (!request.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, request.workDir.c_str());

    // Empty mask plus every signal reset to default, so signals we block or ignore are not passed
    // on to the child.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    posix_spawnattr_setflags(&setup.attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                                   (request.newSession ? POSIX_SPAWN_SETSID : 0)));

    // The pointers borrow from request.argv and environment, which both outlive the spawn call.
    std::vector<char *> argv;
    argv.reserve(request.argv.size() + 1);
    for (const std::string &arg : request.argv)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> environment = MarkedEnvironment();
    std::vector<char *> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);

    const char *program = request.argv.front().c_str();
    // Example: "tool" has no slash and is searched on PATH; "./tool" or "/usr/bin/tool" is run as
    // given.
    const bool searchPath = request.argv.front().find('/') == std::string::npos;
    pid_t pid = 0;
    const int failed = searchPath
                           ? posix_spawnp(&pid, program, &setup.actions, &setup.attributes, argv.data(), envp.data())
                           : posix_spawn(&pid, program, &setup.actions, &setup.attributes, argv.data(), envp.data());
    // A missing program, a bad workDir or a failing action arrives here as a nonzero result and
    // gives an empty handle.
    if (failed != 0)
        return {};
    // pidfd_open gives -1 on kernels without it; State then falls back to waitid and kill.
    return ProcessHandle(std::make_unique<ProcessHandle::State>(pid, pidfd_open(pid, 0)));
}

bool StartDetached(std::vector<std::string> argv, const std::string &workDir)
{
    // outputFd stays -1 and inheritStdin false, so all three standard descriptors become
    // /dev/null.
    SpawnRequest request{std::move(argv), workDir};
    request.newSession = true;
    return SpawnProcess(request).Valid();
}

} // namespace pivrel
