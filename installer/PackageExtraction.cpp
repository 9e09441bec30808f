#include "PackageExtraction.h"

#include "installer/FolderMerge.h"
#include "installer/PackageTools.h"
#include "platform/files/FileIo.h"
#include "platform/files/PrivateTempFolder.h"

namespace pivrel {

std::string ExtractPackage(const SetupProgram &program, const std::string &folder)
{
    const PackageTools tools(program);
    if (!tools.Failure().empty())
        return tools.Failure();
    if (!EnsureFolder(folder))
        return "Cannot create the folder " + folder;
    // 7-Zip writes through links it finds (a "wizard" that links elsewhere):
    // it extracts into a new folder of its own, and the entries move from there.
    const PrivateTempFolder staging(".pivrel-setup", folder);
    if (!staging.Valid())
        return "Cannot create a folder in " + folder;

    // Run inside the folder, so no folder name reaches 7-Zip's own parsing.
    ProcessHandle extraction = tools.Run({"x", "-aoa"}, staging.Path());
    if (!extraction.Valid())
        return "Cannot start 7-Zip.";
    const std::uint32_t code = extraction.Wait();
    if (code != 0)
        return "The package could not be extracted into " + folder + " (7-Zip exit code " + std::to_string(code) + ").";
    if (!MoveEntriesInto(staging.Path(), folder))
        return "The package's files could not be moved into " + folder;
    return {};
}

} // namespace pivrel
