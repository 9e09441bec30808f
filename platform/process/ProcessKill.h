#pragma once

#include <string>

namespace pivrel {

// Both end processes with SIGKILL, and only processes of our own user; they
// never end the calling process. A process that ends meanwhile, or whose
// program file cannot be read, is passed over. Nothing is reported.

// Every process started from this program file; the path is compared in its
// canonical form (symbolic links resolved), as the kernel records it.
void KillProcessesByProgramPath(const std::string &fullPath);

// The same, limited to the processes this process started, directly or
// through what it started: those carrying its start mark (StartMark.h).
void KillStartedProcessesByProgramPath(const std::string &fullPath);

// Every process whose program file has exactly this name (case-sensitive),
// wherever the file lies.
void KillProcessesByProgramName(const std::string &programName);

} // namespace pivrel
