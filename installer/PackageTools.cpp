/*
 * Writes the program's embedded 7-Zip and package into a private temporary folder, then starts
 * 7-Zip on that package. The constructor does all the writing and records the first failure. Run
 * starts nothing once a failure is recorded, and each run gets a new pipe that carries the
 * password.
 */
#include "PackageTools.h"

#include "installer/SetupSettings.h"
#include "platform/files/FileIo.h"
#include "platform/files/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pivrel {

namespace {

bool WriteFile(const std::string &path, std::string_view bytes, mode_t mode)
{
    FileWriter writer;
    // The mode is set after the file is closed: 0700 lets 7-Zip run, and 0600 keeps the package to
    // its owner.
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
    // The line is written before 7-Zip runs, when nothing reads the pipe yet, so a short write
    // counts as a failure and is not retried.
    return ::write(writeEnd.Get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

} // namespace

PackageTools::PackageTools(const SetupProgram &program) : temp_("pivrel-setup")
{
    const std::string_view sevenZip = program.Resource("7za");
    const std::string_view package = program.Resource("pak");
    if (sevenZip.empty() || package.empty()) {
        failure_ = "This installer is damaged: its package is missing.";
        return;
    }
    if (!temp_.Valid()) {
        failure_ = "Cannot make a temporary folder.";
        return;
    }
    sevenZip_ = temp_.Path() + "7za";
    package_ = temp_.Path() + "package.7z";
    if (!WriteFile(sevenZip_, sevenZip, 0700) || !WriteFile(package_, package, 0600))
        failure_ = "Cannot write to the temporary folder.";
}

ProcessHandle PackageTools::Run(std::vector<std::string> command, const std::string &workDir, int outputFd) const
{
    UniqueFd password(-1);
    if (!failure_.empty() || !PasswordPipe(password))
        return {};
    // {"l", "-slt"} becomes the 7za path, "l", "-slt", "-bd" and then the package path.
    command.insert(command.begin(), sevenZip_);
    command.push_back("-bd");
    command.push_back(package_);
    SpawnRequest request{std::move(command), workDir, outputFd};
    request.inputFd = password.Get();
    return SpawnProcess(request);
}

} // namespace pivrel
