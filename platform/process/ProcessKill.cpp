/*
 * Ends our own user's processes by SIGKILL, found by scanning /proc for numeric entries and
 * testing each program path with a matcher. KillMatching pins each candidate with a pidfd before
 * reading its program path, then signals through that pidfd, or by pid on kernels without pidfds.
 * The public functions differ only in their matcher: canonical full path, that path plus our start
 * mark, or the file name alone.
 */
#include "ProcessKill.h"

#include "ProgramOfProcess.h"
#include "StartMark.h"

#include <dirent.h>
#include <signal.h>
// Debian 12's glibc header lacks C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>

namespace pivrel {

namespace {

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

struct PidFd {
    // Members initialize in declaration order, so errno is read right after pidfd_open and before
    // anything can change it.
    explicit PidFd(pid_t pid) : fd(pidfd_open(pid, 0)), unsupported(fd < 0 && errno == ENOSYS) {}
    ~PidFd()
    {
        if (fd >= 0)
            close(fd);
    }
    PidFd(const PidFd &) = delete;
    PidFd &operator=(const PidFd &) = delete;
    const int fd;
    const bool unsupported; // kernels without pidfds
};

pid_t ParsePid(const char *name)
{
    char *end = nullptr;
    const long value = std::strtol(name, &end, 10);
    // Rejects names such as "self" or "12a" and values outside the pid range; 0 means skip.
    if (end == name || *end != '\0' || value <= 0 || value > INT_MAX)
        return 0;
    return static_cast<pid_t>(value);
}

// The process is pinned by a pidfd before its program file is read, so a pid
// reused in between gets the signal refused (the pidfd names the old process).
void KillMatching(const std::function<bool(pid_t pid, const std::string &programPath)> &matches)
{
    const std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    if (!proc)
        return;
    const pid_t self = getpid();
    const uid_t user = getuid();
    while (const dirent *entry = readdir(proc.get())) {
        const pid_t pid = ParsePid(entry->d_name);
        if (pid == 0 || pid == self)
            continue;
        struct stat info {};
        // The /proc entry belongs to the process's user, so other users' processes are skipped
        // before any pidfd is opened.
        if (stat(("/proc/" + std::string(entry->d_name)).c_str(), &info) != 0 || info.st_uid != user)
            continue;
        const PidFd pinned(pid);
        if (pinned.fd < 0 && !pinned.unsupported)
            continue; // gone already
        const std::string path = ProgramPathOf(pid);
        if (path.empty() || !matches(pid, path))
            continue;
        if (pinned.fd >= 0)
            pidfd_send_signal(pinned.fd, SIGKILL, nullptr, 0);
        else
            kill(pid, SIGKILL);
    }
}

} // namespace

void KillProcessesByProgramPath(const std::string &fullPath)
{
    if (fullPath.empty())
        return;
    // Resolved once, so it compares with the resolved path the kernel reports for each process.
    const std::string canonical = CanonicalPath(fullPath);
    KillMatching([&](pid_t, const std::string &programPath) { return programPath == canonical; });
}

void KillStartedProcessesByProgramPath(const std::string &fullPath)
{
    if (fullPath.empty())
        return;
    const std::string canonical = CanonicalPath(fullPath);
    KillMatching(
        [&](pid_t pid, const std::string &programPath) { return programPath == canonical && CarriesStartMark(pid); });
}

void KillProcessesByProgramName(const std::string &programName)
{
    if (programName.empty() || programName.find('/') != std::string::npos)
        return;
    KillMatching([&](pid_t, const std::string &programPath) {
        // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is compared.
        // Example: "/usr/bin/tool" compares "tool".
        const std::string::size_type slash = programPath.rfind('/');
        return programPath.compare(slash + 1, std::string::npos, programName) == 0;
    });
}

} // namespace pivrel
