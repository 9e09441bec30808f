#include "InstallJob.h"

#include "bridge/CommandLine.h"
#include "bridge/ProcessRoutines.h"
#include "installer/SetupSettings.h"
#include "installer/SetupStatistics.h"
#include "installer/Shortcuts.h"
#include "installer/UninstallPlan.h"
#include "platform/process/ChildProcess.h"
#include "platform/registry/RegistryKey.h"

namespace pivrel {

namespace {

constexpr const char *kCannotRecord = "Cannot record the installation.";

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

// Writes the recorded "UninstallString" again as it is: the store takes the
// record that the update writes once the old uninstaller has removed it.
bool RecordTakesWrites(const std::string &uninstallString)
{
    std::optional<RegistryKey> key = RegistryKey::Open(kUninstallKey, true);
    return !key || key->WriteString("UninstallString", uninstallString);
}

} // namespace

JobFailure PrepareInstall(SetupTexts &texts, const SetupProgram &program, StagedInstall &staged,
                          const std::function<void()> &replacing)
{
    if (texts.InstallDir.empty()) {
        PostStatistics("/stat/install/", texts);
        return {};
    }
    const std::string folder = FolderOf(texts.InstallDir);
    // The old uninstaller takes the client, the record, the shortcuts and itself:
    // whatever could fail afterwards is done or proven before it runs.
    if (JobFailure failure = staged.Stage(program, folder); failure.Failed())
        return failure;
    if (!RecordTakesWrites(texts.InstallDir))
        return kCannotRecord;
    replacing();
    std::uint32_t exitCode = 0;
    static_cast<void>(RunCommand(QuoteCommandArgument(texts.InstallDir), exitCode, folder));
    texts.InstallDir = folder;
    PostStatistics("/stat/updateinstall/", texts);
    return {};
}

JobFailure PerformInstall(const SetupTexts &texts, const SetupProgram &program, StagedInstall &staged)
{
    const std::string &folder = texts.InstallDir;
    const bool fresh = !staged.Ready();
    if (fresh) {
        if (JobFailure failure = staged.Stage(program, folder); failure.Failed())
            return failure;
    }
    JobFailure failure = staged.MoveIntoPlace();
    if (!failure.Failed() && !WriteUninstallEntry(texts))
        failure = kCannotRecord;
    if (failure.Failed()) {
        // The old installation is gone after an update: its new one stays, however far it got.
        if (fresh)
            staged.Withdraw();
        return failure;
    }
    static_cast<void>(WriteShortcuts(folder));
    static_cast<void>(StartDetached({folder + "Pivrel"}, folder));
    return {};
}

} // namespace pivrel
