/*
 * Builds a new installation in a private folder inside the install folder, checks it, then moves
 * it into place. Stage records whether it made the install folder and withdraws on any failure.
 * MoveIntoPlace notes which top-level names are new before moving, so Withdraw can later remove
 * only those, and the folder itself when this run made it.
 */
#include "StagedInstall.h"

#include "bridge/CommandLine.h"
#include "bridge/ProcessRoutines.h"
#include "installer/FolderMerge.h"
#include "installer/MissingLibraries.h"
#include "installer/PackageExtraction.h"
#include "installer/PackageRoom.h"
#include "installer/ResourceTrailer.h"
#include "platform/files/FileIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace pivrel {

namespace {

bool Exists(const std::string &path)
{
    struct stat st {};
    // lstat counts a dangling link, or any other kind of entry, as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

// "Uninstall" is this program without its package, written whole under a
// temporary name and only then put in place.
bool WriteUninstaller(const SetupProgram &program, const std::string &folder)
{
    const std::optional<std::string> copy = WithoutResource(program.Bytes, "pak");
    const std::string path = folder + "Uninstall";
    // Owner-only rights are set after the atomic write, on the final path.
    return copy && WriteFileAtomically(path, *copy) && ::chmod(path.c_str(), 0700) == 0;
}

JobFailure CannotMoveInto(const std::string &folder) { return "The package's files could not be moved into " + folder; }

} // namespace

JobFailure StagedInstall::Stage(const SetupProgram &program, const std::string &folder)
{
    folder_ = folder;
    // Checked before EnsureFolder, since afterwards the folder always exists.
    madeFolder_ = !Exists(folder);
    if (!EnsureFolder(folder))
        return "Cannot create the folder " + folder;
    JobFailure failure = StageInside(program);
    if (failure.Failed())
        Withdraw();
    return failure;
}

JobFailure StagedInstall::StageInside(const SetupProgram &program)
{
    // Room is checked before the private folder is made, so a short disk fails before anything is
    // unpacked.
    if (JobFailure failure = CheckRoomForPackage(program, folder_); failure.Failed())
        return failure;
    staging_.emplace(".pivrel-setup", folder_);
    if (!staging_->Valid())
        return "Cannot create a folder in " + folder_;
    const std::string &staged = staging_->Path();
    if (JobFailure failure = ExtractPackage(program, staged, folder_); failure.Failed())
        return failure;
    const std::string client = staged + "Pivrel";
    if (::access(client.c_str(), X_OK) != 0)
        return "The package holds no Pivrel program.";
    std::uint32_t exitCode = 0;
    const std::string listing = RunCommand("/usr/bin/ldd " + QuoteCommandArgument(client), exitCode, staged);
    // Missing libraries are checked before ldd's exit code, so a failing ldd that still lists them
    // yields the message naming them.
    if (const std::vector<std::string> missing = MissingLibraries(listing); !missing.empty())
        return MissingLibrariesMessage(missing);
    if (exitCode != 0)
        return "Cannot check the libraries of " + folder_ + "Pivrel";
    if (!WriteUninstaller(program, staged))
        return "Cannot write the uninstaller into " + folder_;
    if (!CanMoveEntriesInto(staged, folder_))
        return CannotMoveInto(folder_);
    return {};
}

JobFailure StagedInstall::MoveIntoPlace()
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(staging_->Path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Names are collected before the move, since afterwards every staged name exists in the
        // folder.
        if (!Exists(folder_ + name))
            created_.push_back(name);
    }
    const bool moved = !error && MoveEntriesInto(staging_->Path(), folder_);
    // The private folder is dropped whether or not the move succeeded, and Ready then reports
    // false.
    staging_.reset();
    return moved ? JobFailure() : CannotMoveInto(folder_);
}

void StagedInstall::Withdraw()
{
    staging_.reset();
    std::error_code ignored;
    for (const std::string &name : created_)
        std::filesystem::remove_all(folder_ + name, ignored);
    created_.clear();
    if (madeFolder_)
        std::filesystem::remove(folder_, ignored); // only while empty
}

} // namespace pivrel
