#include "ProcessRoutines.h"

#include "bridge/CommandLine.h"
#include "platform/process/OutputPipe.h"
#include "platform/process/ProcessKill.h"
#include "platform/process/ProgramLookup.h"
#include "platform/text/Utf8Text.h"

#include <algorithm>
#include <mutex>

namespace pivrel {

namespace {

constexpr int kPollIntervalMs = 100;
constexpr std::size_t kReadChunk = 2400;

std::mutex appPathMutex;
std::string appPath; // guarded by appPathMutex

// The program looked up in AppPath first; a program found nowhere stays as
// written and fails to start.
std::vector<std::string> WithProgramPath(std::vector<std::string> argv)
{
    if (!argv.empty()) {
        std::string program = ProgramPath(argv.front());
        if (!program.empty())
            argv.front() = std::move(program);
    }
    return argv;
}

// How much more to read: up to one byte past the cap, which tells a command
// that wrote exactly the cap from one that wrote more.
std::size_t RoomBeyond(std::size_t kept, std::size_t cap)
{
    if (kept > cap)
        return 0;
    const std::size_t room = cap - kept;
    return room == SIZE_MAX ? room : room + 1;
}

} // namespace

std::string AppPath()
{
    std::lock_guard lock(appPathMutex);
    return appPath;
}

void SetAppPath(const std::string &path)
{
    std::lock_guard lock(appPathMutex);
    appPath = path;
}

std::string ProgramPath(const std::string &Name) { return FindProgram(Name, AppPath()); }

CommandResult RunArguments(std::vector<std::string> argv, const std::string &WorkDir, const CommandLimits &limits)
{
    using Clock = std::chrono::steady_clock;
    CommandResult result;
    OutputPipe pipe;
    if (!pipe.Valid())
        return result;
    ProcessHandle process = SpawnProcess({WithProgramPath(std::move(argv)), WorkDir, pipe.WriteFd(), true});
    // From here only the child (and whatever it starts) holds the write end.
    pipe.CloseWriteEnd();
    if (!process.Valid())
        return result;
    const bool timed = limits.timeLimit.count() > 0;
    const Clock::time_point deadline = Clock::now() + limits.timeLimit;
    std::string output;
    result.end = CommandEnd::Exited;
    bool ended;
    do {
        int waitMs = kPollIntervalMs;
        if (timed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            waitMs = static_cast<int>(std::clamp<long long>(left, 0, kPollIntervalMs));
        }
        ended = process.WaitFor(waitMs);
        pipe.ReadAvailable(output, kReadChunk, RoomBeyond(output.size(), limits.outputCap));
        if (ended)
            break;
        if (output.size() > limits.outputCap)
            result.end = CommandEnd::OutputCapped;
        else if (timed && Clock::now() >= deadline)
            result.end = CommandEnd::TimedOut;
        else if (limits.stopWhen && limits.stopWhen())
            result.end = CommandEnd::Stopped;
    } while (result.end == CommandEnd::Exited);
    if (!ended) {
        process.Terminate();
        process.Wait();
    }
    if (output.size() > limits.outputCap) {
        result.end = CommandEnd::OutputCapped; // also when it ended by itself meanwhile
        output.resize(limits.outputCap);
    }
    result.exitCode = process.ExitCode();
    // The text ends at the first zero byte, and is always valid UTF-8.
    const std::string_view text = TextBeforeNul(output);
    result.text = DecodeUtf8Lossy({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()});
    return result;
}

std::string RunCommand(const std::string &CmdLine, std::uint32_t &ExitCode, const std::string &WorkDir,
                       const CommandLimits &limits)
{
    CommandResult result = RunArguments(SplitCommandLine(CmdLine), WorkDir, limits);
    ExitCode = result.exitCode;
    return std::move(result.text);
}

std::uint32_t StartArguments(std::vector<std::string> argv, ProcessHandle &ProcessHandle, const std::string &WorkDir)
{
    ProcessHandle = SpawnProcess({WithProgramPath(std::move(argv)), WorkDir, -1, false});
    return static_cast<std::uint32_t>(ProcessHandle.Pid());
}

std::uint32_t StartProcess(const std::string &CmdLine, ProcessHandle &ProcessHandle, const std::string &WorkDir)
{
    return StartArguments(SplitCommandLine(CmdLine), ProcessHandle, WorkDir);
}

void KillProcessByPath(const std::string &FullPath) { KillProcessesByProgramPath(FullPath); }

void KillProcessByName(const std::string &ExeName) { KillProcessesByProgramName(ExeName); }

void KillStartedProcessesByPath(const std::string &FullPath) { KillStartedProcessesByProgramPath(FullPath); }

} // namespace pivrel
