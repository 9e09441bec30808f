#include "PackageRoom.h"

#include "installer/ExtractionFailure.h"
#include "installer/PackageListing.h"
#include "installer/PackageTools.h"
#include "platform/process/OutputPipe.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>

namespace pivrel {

namespace {

// Far above the listing of any package of ours.
constexpr std::size_t kListingCap = 1u << 20;

// 7-Zip's technical listing of the package, or why there is none.
std::optional<std::vector<PackageEntry>> ListPackage(const PackageTools &tools, JobFailure &failure)
{
    OutputPipe output;
    ProcessHandle listing = output.Valid() ? tools.Run({"l", "-slt"}, "/", output.WriteFd()) : ProcessHandle();
    output.CloseWriteEnd();
    if (!listing.Valid()) {
        failure = "Cannot start 7-Zip.";
        return std::nullopt;
    }
    std::string text;
    while (!listing.WaitFor(50)) {
        output.ReadAvailable(text, 1 << 16, kListingCap);
        if (text.size() >= kListingCap)
            listing.Terminate(); // a listing that large is no package of ours
    }
    output.ReadAvailable(text, 1 << 16, kListingCap);
    std::optional<std::vector<PackageEntry>> entries = ParsePackageListing(text);
    if (listing.ExitCode() != 0 || !entries) {
        std::string words = PackageFailureText(text);
        failure = {words.empty() ? "The package could not be read" : std::move(words),
                   "7-Zip exit code " + std::to_string(listing.ExitCode())};
        return std::nullopt;
    }
    return entries;
}

// The folder, or the nearest of its parents that exists.
std::optional<struct statvfs> FileSystemOf(const std::string &folder)
{
    std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
    for (;;) {
        struct statvfs info {};
        if (::statvfs(path.c_str(), &info) == 0)
            return info;
        if (errno != ENOENT || path == path.parent_path())
            return std::nullopt;
        path = path.parent_path();
    }
}

constexpr std::uint64_t kMegabyte = 1u << 20;

} // namespace

JobFailure CheckRoomForPackage(const SetupProgram &program, const std::string &folder)
{
    // Measured while 7-Zip and the package lie in the temporary folder, as they
    // will during the extraction: on a shared file system they take room too.
    const PackageTools tools(program);
    if (!tools.Failure().empty())
        return tools.Failure();
    JobFailure failure;
    const std::optional<std::vector<PackageEntry>> entries = ListPackage(tools, failure);
    if (!entries)
        return failure;
    const std::optional<struct statvfs> fileSystem = FileSystemOf(folder);
    if (!fileSystem)
        return "Cannot tell the free space in " + folder;
    const std::uint64_t uninstaller = program.Bytes.size() - program.Resource("pak").size();
    const std::uint64_t needed = RoomNeeded(*entries, uninstaller, fileSystem->f_frsize);
    const std::uint64_t free = std::uint64_t{fileSystem->f_bavail} * fileSystem->f_frsize;
    if (free < needed)
        return "Not enough space in " + folder + " (needs " + std::to_string((needed + kMegabyte - 1) / kMegabyte) +
               " MB, " + std::to_string(free / kMegabyte) + " MB free). Nothing was changed.";
    return {};
}

} // namespace pivrel
