#include "PackageExtraction.h"

#include "installer/ExtractionFailure.h"
#include "installer/PackageTools.h"
#include "platform/process/OutputPipe.h"

namespace pivrel {

namespace {

// 7-Zip names what went wrong at the end of what it writes.
constexpr std::size_t kOutputTailBytes = 64 << 10;

} // namespace

JobFailure ExtractPackage(const SetupProgram &program, const std::string &target, const std::string &installFolder)
{
    const PackageTools tools(program);
    if (!tools.Failure().empty())
        return tools.Failure();
    OutputPipe output;
    if (!output.Valid())
        return "Cannot start 7-Zip.";
    // Run inside the folder, so no folder name reaches 7-Zip's own parsing.
    ProcessHandle extraction = tools.Run({"x", "-aoa"}, target, output.WriteFd());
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
        return {ExtractionFailureText(messages, installFolder), "7-Zip exit code " + std::to_string(code)};
    return {};
}

} // namespace pivrel
