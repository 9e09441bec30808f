#pragma once

#include "platform/process/ChildProcess.h"

#include <cstdint>
#include <string>

namespace pivrel {

// The client's only way to run other programs and to end them. No state
// besides AppPath; every routine may be called from any thread.

// Exit code RunCommand reports when the program could not be started at all
// (missing, not executable, bad working folder, no pipe), as a shell does.
constexpr std::uint32_t kNotStartedExitCode = 127;

// The program folder with a trailing "/"; the working folder of every adb
// command. Set once at start-up before any job runs; empty until then.
std::string AppPath();
void SetAppPath(const std::string &path);

// The program file a command line starting with Name runs: Name itself when
// it holds a "/", else AppPath's file of that name, else the first on PATH;
// empty when there is none. KillProcessByPath(ProgramPath("adb")) ends the
// adb that the client's own commands run.
std::string ProgramPath(const std::string &Name);

// Runs a command line (no shell; see SplitCommandLine) in WorkDir and returns
// what it wrote to stdout and stderr, in the order written, as UTF-8 text.
// Returns once the process has ended, not when its pipe closes: a background
// child that keeps the pipe open does not hold the call. A bare program name
// is taken from AppPath first, then from PATH. The child reads our stdin.
// Blocks for the life of the command: never call it on the UI thread.
std::string RunCommand(const std::string &CmdLine, std::uint32_t &ExitCode, const std::string &WorkDir);

// Starts a command line with stdin, stdout and stderr on /dev/null and
// returns at once with its pid; ProcessHandle then owns the process. Returns 0
// and leaves ProcessHandle empty when the program cannot be started.
std::uint32_t StartProcess(const std::string &CmdLine, TProcessHandle &ProcessHandle, const std::string &WorkDir);

// End processes of our own user, never the calling process: those started
// from the program file FullPath (compared canonically), or whose program file
// is named exactly ExeName.
void KillProcessByPath(const std::string &FullPath);
void KillProcessByName(const std::string &ExeName);

// True when the whole of S is four groups of 1-3 ASCII digits separated by
// dots, a colon and 2-5 digits; the numbers are not range-checked.
bool IsIPAndPort(const std::string &S);

} // namespace pivrel
