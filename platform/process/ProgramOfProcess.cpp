/*
 * Reads a process's program file from its /proc exe link and resolves paths the same way, so
 * ProcessKill's comparisons line up.
 */
#include "ProgramOfProcess.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace pivrel {

std::string ProgramPathOf(pid_t pid)
{
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    // readlink does not terminate the text, and a result that fills the whole buffer may be cut
    // short, so it counts as unreadable.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
        return {};
    return std::string(target, static_cast<size_t>(length));
}

std::string CanonicalPath(const std::string &path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

} // namespace pivrel
