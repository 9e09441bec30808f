#include "ProcessRoutines.h"

#include "bridge/CommandLine.h"
#include "platform/process/OutputPipe.h"
#include "platform/process/ProcessKill.h"
#include "platform/process/ProgramLookup.h"
#include "platform/text/Utf8Text.h"

#include <mutex>

namespace pivrel {

namespace {

constexpr int kPollIntervalMs = 100;
constexpr std::size_t kReadChunk = 2400;

std::mutex appPathMutex;
std::string appPath; // guarded by appPathMutex

// The argument vector of a command line, its program looked up in AppPath
// first; a program found nowhere stays as written and fails to start.
std::vector<std::string> CommandArguments(const std::string &cmdLine)
{
    std::vector<std::string> argv = SplitCommandLine(cmdLine);
    if (!argv.empty()) {
        std::string program = ProgramPath(argv.front());
        if (!program.empty())
            argv.front() = std::move(program);
    }
    return argv;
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

std::string RunCommand(const std::string &CmdLine, std::uint32_t &ExitCode, const std::string &WorkDir)
{
    ExitCode = kNotStartedExitCode;
    TOutputPipe pipe;
    if (!pipe.Valid())
        return {};
    TProcessHandle process = SpawnProcess({CommandArguments(CmdLine), WorkDir, pipe.WriteFd(), true});
    // From here only the child (and whatever it starts) holds the write end.
    pipe.CloseWriteEnd();
    if (!process.Valid())
        return {};
    std::string output;
    bool ended;
    do {
        ended = process.WaitFor(kPollIntervalMs);
        pipe.ReadAvailable(output, kReadChunk);
    } while (!ended);
    ExitCode = process.ExitCode();
    // The text ends at the first zero byte, and is always valid UTF-8.
    const std::string_view text = TextBeforeNul(output);
    return DecodeUtf8Lossy({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()});
}

std::uint32_t StartProcess(const std::string &CmdLine, TProcessHandle &ProcessHandle, const std::string &WorkDir)
{
    ProcessHandle = SpawnProcess({CommandArguments(CmdLine), WorkDir, -1, false});
    return static_cast<std::uint32_t>(ProcessHandle.Pid());
}

void KillProcessByPath(const std::string &FullPath) { KillProcessesByProgramPath(FullPath); }

void KillProcessByName(const std::string &ExeName) { KillProcessesByProgramName(ExeName); }

} // namespace pivrel
