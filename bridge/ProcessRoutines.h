#pragma once

#include "platform/process/ChildProcess.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pivrel {

// The client's only way to run other programs and to end them. No state
// besides AppPath; every routine may be called from any thread.

// Exit code RunCommand reports when the program could not be started at all
// (missing, not executable, bad working folder, no pipe), as a shell does.
constexpr std::uint32_t kNotStartedExitCode = 127;

// What a command's output keeps at most by default: far more than any listing
// of adb needs, far less than a runaway writer would pile up.
constexpr std::size_t kOutputCap = 8u << 20;

// Bounds a caller may set on a command. By default a command may run as long
// as it likes, and is ended only when its output passes the cap.
struct CommandLimits {
    // The command is ended once it has run this long; 0: no time limit.
    std::chrono::milliseconds timeLimit{0};
    // The command is ended once it has written more than this; what it wrote
    // up to the cap is kept.
    std::size_t outputCap = kOutputCap;
    // Asked at every poll (about every 100 ms, on the calling thread); true
    // ends the command, as when the one waiting for it no longer needs it.
    std::function<bool()> stopWhen;
};

// How a command came to an end.
enum class CommandEnd {
    Exited,       // by itself; the exit code is its own
    NotStarted,   // the program could not be started (kNotStartedExitCode)
    TimedOut,     // ended by us at the time limit
    OutputCapped, // its output passed the cap: cut there, and the command ended by us unless it had just ended
    Stopped,      // ended by us because stopWhen said so
};

struct CommandResult {
    std::string text;
    std::uint32_t exitCode = kNotStartedExitCode;
    CommandEnd end = CommandEnd::NotStarted;
};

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
// A command we end (limits) is killed; its exit code is then 128 + SIGKILL.
std::string RunCommand(const std::string &CmdLine, std::uint32_t &ExitCode, const std::string &WorkDir,
                       const CommandLimits &limits = {});

// The same for an argument vector that is already split: argv[0] is the
// program (a bare name is looked up as for RunCommand), every other item
// reaches it as one argument whatever it holds.
CommandResult RunArguments(std::vector<std::string> argv, const std::string &WorkDir, const CommandLimits &limits = {});

// Starts a command line with stdin, stdout and stderr on /dev/null and
// returns at once with its pid; ProcessHandle then owns the process. Returns 0
// and leaves ProcessHandle empty when the program cannot be started.
std::uint32_t StartProcess(const std::string &CmdLine, ProcessHandle &ProcessHandle, const std::string &WorkDir);
// The same for an argument vector that is already split.
std::uint32_t StartArguments(std::vector<std::string> argv, ProcessHandle &ProcessHandle, const std::string &WorkDir);

// End processes of our own user, never the calling process: those started
// from the program file FullPath (compared canonically), or whose program file
// is named exactly ExeName.
void KillProcessByPath(const std::string &FullPath);
void KillProcessByName(const std::string &ExeName);
// The processes started from FullPath that this client started, directly or
// through what it started (an adb command's server); the user's other ones
// of that program keep running.
void KillStartedProcessesByPath(const std::string &FullPath);

// True when the whole of S is four groups of 1-3 ASCII digits separated by
// dots, a colon and 2-5 digits; the numbers are not range-checked.
bool IsIPAndPort(const std::string &S);

} // namespace pivrel
