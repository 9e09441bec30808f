/*
 * Starts a program with fork and execve, using the parent's environment plus overrides, and sends
 * its standard output and error into one pipe. The parent reads that pipe only inside Drain.
 * Running reaps the child without blocking and caches its exit code. Wait, Terminate and Kill all
 * loop over Running, so output keeps being read while they wait. RunCommand combines these to run
 * one command with a deadline.
 */
#include "tests/tools/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern char **environ;

namespace pivrel::testing {

using Clock = std::chrono::steady_clock;

ChildProcess::~ChildProcess()
{
    // A child that is still running gets a 1 s grace before SIGKILL, and only then is the read end
    // closed.
    Terminate(std::chrono::milliseconds(1000));
    if (outFd_ >= 0)
        ::close(outFd_);
}

namespace {

// The program a name stands for: as given when it holds a "/", else the first on PATH.
std::string ResolveProgram(const std::string &name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Each ':'-separated entry is tried in order: PATH "/a:/b" tries /a/adb, then /b/adb. With no
    // match the result is an empty name, and Start then fails without forking.
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace

bool ChildProcess::Start(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) < 0)
        return false;
    // The environment and argument arrays are built before fork, because the child may only make
    // async-signal-safe calls and so cannot allocate. Entries from `env` replace inherited ones of
    // the same name.
    std::map<std::string, std::string> all;
    for (char **e = environ; *e; ++e) {
        const char *eq = std::strchr(*e, '=');
        if (eq)
            all[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const auto &[k, v] : env)
        all[k] = v;
    std::vector<std::string> envText;
    for (const auto &[k, v] : all)
        envText.push_back(k + "=" + v);
    std::vector<char *> envp, args;
    for (auto &s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto &s : argCopy)
        args.push_back(s.data());
    args.push_back(nullptr);

    const std::string program = ResolveProgram(argv.empty() ? std::string() : argv[0]);
    const pid_t parent = ::getpid();
    pid_ = program.empty() ? -1 : ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec. A test that dies takes its children along.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl ran, no death signal would ever come, so the child exits
        // instead. Exit status 127 marks a child that never got through execve.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        // The dup2 copies in descriptors 1 and 2 lose close-on-exec, while the pipe's original
        // descriptors close at exec.
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup2(null, 0);
        ::execve(program.c_str(), args.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has already dropped its write end, so the read end reaches end of file once every
    // process holding the write end has closed it.
    if (pid_ < 0) {
        ::close(fds[0]);
        return false;
    }
    outFd_ = fds[0];
    exitCode_.reset();
    return true;
}

bool ChildProcess::Running()
{
    if (pid_ < 0 || exitCode_)
        return false;
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // A death by signal maps to 128 plus the signal number, so SIGKILL (9) gives 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    while (Running()) {
        if (Clock::now() >= until)
            return std::nullopt;
        // Draining while waiting stops a child that fills the pipe from blocking on its write, and
        // the 10 ms poll also paces the loop.
        Drain(10);
    }
    return exitCode_;
}

void ChildProcess::Terminate(std::chrono::milliseconds grace)
{
    if (!Running())
        return;
    ::kill(pid_, SIGTERM);
    // Kill follows only when the child is still running after the grace.
    if (!Wait(grace))
        Kill();
}

void ChildProcess::Kill()
{
    if (!Running())
        return;
    ::kill(pid_, SIGKILL);
    // Waits at most 5 s for the reap.
    Wait(std::chrono::milliseconds(5000));
}

void ChildProcess::Drain(int timeoutMs)
{
    if (outFd_ < 0) {
        // With no pipe left, the poll still sleeps, so callers' loops keep their pace.
        if (timeoutMs > 0)
            ::poll(nullptr, 0, timeoutMs);
        return;
    }
    pollfd p{outFd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    const ssize_t n = ::read(outFd_, buffer, sizeof buffer);
    // Reads at most 4096 bytes per call. End of file or a read error closes the pipe and sets
    // outFd_ to -1, which ReadToEnd takes as the end.
    if (n > 0) {
        output_.append(buffer, static_cast<size_t>(n));
    } else {
        ::close(outFd_);
        outFd_ = -1;
    }
}

bool ChildProcess::WaitForOutput(const std::string &needle, std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    // Output already read is checked before any wait, so an earlier match returns at once.
    while (output_.find(needle) == std::string::npos) {
        if (Clock::now() >= until)
            return false;
        Drain(10);
    }
    return true;
}

void ChildProcess::ReadToEnd(std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    while (outFd_ >= 0 && Clock::now() < until)
        Drain(10);
}

const std::string &ChildProcess::Output()
{
    // A zero timeout takes at most one chunk that is ready now, without waiting.
    Drain(0);
    return output_;
}

CommandResult RunCommand(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                         std::chrono::milliseconds timeout)
{
    ChildProcess child;
    CommandResult result;
    if (!child.Start(argv, env))
        return result;
    const auto code = child.Wait(timeout);
    if (code) {
        // After the exit the pipe can still hold output, and a process that inherited the write
        // end keeps it open, hence the 2 s bound.
        child.ReadToEnd(std::chrono::milliseconds(2000));
        result.exitCode = *code;
    } else {
        // On timeout the child is killed and exitCode stays -1, but the output read so far is
        // still returned.
        child.Kill();
    }
    result.output = child.Output();
    return result;
}

} // namespace pivrel::testing
