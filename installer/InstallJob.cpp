#include "InstallJob.h"

#include "bridge/CommandLine.h"
#include "bridge/ProcessRoutines.h"
#include "installer/MissingLibraries.h"
#include "installer/PackageExtraction.h"
#include "installer/PackageRoom.h"
#include "installer/SetupSettings.h"
#include "installer/SetupStatistics.h"
#include "installer/Shortcuts.h"
#include "installer/UninstallPlan.h"
#include "platform/files/FileIo.h"
#include "platform/process/ChildProcess.h"
#include "platform/registry/RegistryKey.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pivrel {

namespace {

// "Uninstall" is this program without its package, written whole under a
// temporary name and only then put in place.
bool WriteUninstaller(const SetupProgram &program, const std::string &folder)
{
    const std::optional<std::string> copy = WithoutResource(program.Bytes, "pak");
    const std::string path = folder + "Uninstall";
    return copy && WriteFileAtomically(path, *copy) && ::chmod(path.c_str(), 0700) == 0;
}

bool WriteUninstallEntry(const SetupTexts &texts)
{
    std::optional<RegistryKey> key = RegistryKey::Open(kUninstallKey, true);
    if (!key)
        return true; // the store cannot be used: the installation goes on unrecorded
    return key->WriteString("DisplayIcon", texts.InstallDir + "Pivrel") && key->WriteString("DisplayName", "Pivrel") &&
           key->WriteString("DisplayVersion", texts.SetupVersion) &&
           key->WriteString("Publisher", CurrentSetupSettings().Publisher) &&
           key->WriteString("UninstallString", texts.InstallDir + "Uninstall");
}

} // namespace

JobFailure PrepareInstall(SetupTexts &texts, const SetupProgram &program)
{
    if (texts.InstallDir.empty()) {
        PostStatistics("/stat/install/", texts);
        return {};
    }
    const std::string folder = FolderOf(texts.InstallDir);
    // The old uninstaller takes the record, the shortcuts and itself: once it has
    // run, a package that does not fit would leave no way to uninstall.
    if (JobFailure failure = CheckRoomForPackage(program, folder); failure.Failed())
        return failure;
    std::uint32_t exitCode = 0;
    static_cast<void>(RunCommand(QuoteCommandArgument(texts.InstallDir), exitCode, folder));
    texts.InstallDir = folder;
    PostStatistics("/stat/updateinstall/", texts);
    return {};
}

JobFailure PerformInstall(const SetupTexts &texts, const SetupProgram &program)
{
    const std::string &folder = texts.InstallDir;
    if (JobFailure failure = ExtractPackage(program, folder); failure.Failed())
        return failure;
    const std::string client = folder + "Pivrel";
    if (::access(client.c_str(), X_OK) != 0)
        return "The package holds no Pivrel program.";
    std::uint32_t exitCode = 0;
    const std::string listing = RunCommand("/usr/bin/ldd " + QuoteCommandArgument(client), exitCode, folder);
    if (const std::vector<std::string> missing = MissingLibraries(listing); !missing.empty())
        return MissingLibrariesMessage(missing);
    if (exitCode != 0)
        return "Cannot check the libraries of " + client;
    if (!WriteUninstaller(program, folder))
        return "Cannot write the uninstaller into " + folder;
    static_cast<void>(WriteShortcuts(folder));
    if (!WriteUninstallEntry(texts))
        return "Cannot record the installation.";
    static_cast<void>(StartDetached({client}, folder));
    return {};
}

} // namespace pivrel
