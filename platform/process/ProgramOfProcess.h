#pragma once

#include <sys/types.h>

#include <string>

namespace pivrel {

// The program file a process runs, as the kernel records it (symbolic links
// resolved); empty when it cannot be read (another user's, or gone).
std::string ProgramPathOf(pid_t pid);

// The path with symbolic links resolved, as the kernel records program
// files; the path itself when it cannot be resolved.
std::string CanonicalPath(const std::string &path);

} // namespace pivrel
