#include "PackageExtraction.h"

#include "installer/ExtractionFailure.h"
#include "installer/SetupSettings.h"
#include "platform/files/FileIo.h"
#include "platform/files/PrivateTempFolder.h"
#include "platform/files/UniqueFd.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/OutputPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pivrel {

namespace {

// 7-Zip names what went wrong at the end of what it writes.
constexpr std::size_t kOutputTailBytes = 64 << 10;

bool WriteFile(const std::string &path, std::string_view bytes, mode_t mode)
{
    FileWriter writer;
    return writer.Create(path) && writer.Write(bytes) && writer.Close() && ::chmod(path.c_str(), mode) == 0;
}

// The password followed by a line end, for 7-Zip's prompt; it fits a pipe's buffer.
bool PasswordPipe(UniqueFd &readEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd = UniqueFd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const std::string line = CurrentSetupSettings().PackagePassword + "\n";
    return ::write(writeEnd.Get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

} // namespace

JobFailure ExtractPackage(const SetupProgram &program, const std::string &folder)
{
    const std::string_view sevenZip = program.Resource("7za");
    const std::string_view package = program.Resource("pak");
    if (sevenZip.empty() || package.empty())
        return "This installer is damaged: its package is missing.";
    const PrivateTempFolder temp("pivrel-setup");
    if (!temp.Valid())
        return "Cannot make a temporary folder.";
    const std::string sevenZipPath = temp.Path() + "7za";
    const std::string packagePath = temp.Path() + "package.7z";
    if (!WriteFile(sevenZipPath, sevenZip, 0700) || !WriteFile(packagePath, package, 0600))
        return "Cannot write to the temporary folder.";
    if (!EnsureFolder(folder))
        return "Cannot create the folder " + folder;

    UniqueFd password(-1);
    OutputPipe output;
    if (!PasswordPipe(password) || !output.Valid())
        return "Cannot start 7-Zip.";
    // Run inside the install folder, so no folder name reaches 7-Zip's own parsing.
    SpawnRequest request{{sevenZipPath, "x", "-aoa", "-bd", packagePath}, folder, output.WriteFd()};
    request.inputFd = password.Get();
    ProcessHandle extraction = SpawnProcess(request);
    password = UniqueFd(-1);
    output.CloseWriteEnd();
    if (!extraction.Valid())
        return "Cannot start 7-Zip.";
    // Read while it runs, so it never waits on a full pipe; only the tail is kept.
    std::string messages;
    for (bool ended = false; !ended;) {
        ended = extraction.WaitFor(100);
        output.ReadAvailable(messages, 1 << 16);
        if (messages.size() > kOutputTailBytes)
            messages.erase(0, messages.size() - kOutputTailBytes);
    }
    const std::uint32_t code = extraction.ExitCode();
    if (code != 0)
        return {ExtractionFailureText(messages, folder), "7-Zip exit code " + std::to_string(code)};
    return {};
}

} // namespace pivrel
