#include "PackageExtraction.h"

#include "installer/ExtractionFailure.h"
#include "installer/FolderMerge.h"
#include "installer/PackageTools.h"
#include "platform/files/FileIo.h"
#include "platform/files/PrivateTempFolder.h"
#include "platform/process/OutputPipe.h"

namespace pivrel {

namespace {

// 7-Zip names what went wrong at the end of what it writes.
constexpr std::size_t kOutputTailBytes = 64 << 10;

} // namespace

JobFailure ExtractPackage(const SetupProgram &program, const std::string &folder)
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

    OutputPipe output;
    if (!output.Valid())
        return "Cannot start 7-Zip.";
    // Run inside the folder, so no folder name reaches 7-Zip's own parsing.
    ProcessHandle extraction = tools.Run({"x", "-aoa"}, staging.Path(), output.WriteFd());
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
    if (!MoveEntriesInto(staging.Path(), folder))
        return "The package's files could not be moved into " + folder;
    return {};
}

} // namespace pivrel
