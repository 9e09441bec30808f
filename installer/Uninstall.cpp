#include "Uninstall.h"

#include "bridge/ProcessRoutines.h"
#include "installer/SetupStatistics.h"
#include "installer/Shortcuts.h"
#include "installer/UninstallPlan.h"
#include "platform/instance/InstanceGuard.h"
#include "platform/process/ProgramOfProcess.h"
#include "platform/registry/RegistryKey.h"
#include "shell/hook/WinMessage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace pivrel {

namespace {

using namespace std::chrono_literals;

// A client that does not answer in time is ended right after.
constexpr std::chrono::milliseconds kQuitAnswerLimit = 5s;
constexpr std::chrono::milliseconds kPause = 500ms;

std::string RegistryText(const char *keyPath, const char *name)
{
    std::string text;
    if (const std::optional<RegistryKey> key = RegistryKey::Open(keyPath, false))
        if (key->Query(name, &text) != RegistryKey::ValueState::String)
            text.clear();
    return text;
}

bool IsRegularFile(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file, or a link, that is not a folder.
bool IsRemovableFile(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The uninstall entry is this folder's when it names the folder's "Uninstall";
// the installer spells the folder as the user's settings do, links and all.
bool RecordNamesFolder(const std::string &recorded, const std::string &folder)
{
    const std::string recordedFolder = FolderOf(recorded);
    return !recordedFolder.empty() &&
           CanonicalPath(recordedFolder) + "/" + recorded.substr(recordedFolder.size()) == folder + "Uninstall";
}

// Only this installation's programs: another installation, a development
// build or an adb from elsewhere is none of the uninstaller's business.
void EndClientProcesses(const std::string &folder)
{
    KillProcessByPath(folder + "Pivrel");
    KillProcessByPath(folder + "adb");
}

// A folder is removed with its contents; a link to a folder only as a link.
void RemoveFolder(const std::string &path)
{
    std::error_code ignored;
    const auto status = std::filesystem::symlink_status(path, ignored);
    if (std::filesystem::is_symlink(status)) {
        if (std::filesystem::is_directory(path, ignored))
            std::filesystem::remove(path, ignored);
    } else if (std::filesystem::is_directory(status)) {
        std::filesystem::remove_all(path, ignored);
    }
}

} // namespace

int RunUninstall(const SetupProgram &program, SetupTexts texts, std::string &refusal)
{
    // Without its resources this may be a damaged installer rather than an uninstaller:
    // whatever lies beside it, nothing is removed.
    if (!program.Table) {
        refusal = program.Path + " is damaged; nothing was installed or removed. Download PivrelSetup again.";
        std::fprintf(stderr, "PivrelSetup: %s\n", refusal.c_str());
        return 1;
    }
    const std::string folder = FolderOf(program.Path);
    const std::string recorded = RegistryText(kUninstallKey, "UninstallString");
    if (folder.empty() || !IsInstallation(folder, recorded, IsRegularFile(folder + "Pivrel"))) {
        refusal = folder + " is not a Pivrel installation; nothing was removed.";
        std::fprintf(stderr, "Uninstall: %s\n", refusal.c_str());
        return 1;
    }

    // The instance socket is the user's: only a client started from this folder is asked.
    static_cast<void>(NotifyRunningInstanceOf("Pivrel", folder + "Pivrel", WM_QUIT_CLIENT, kQuitAnswerLimit));
    std::this_thread::sleep_for(kPause);
    EndClientProcesses(folder);
    std::this_thread::sleep_for(kPause);
    EndClientProcesses(folder);
    std::this_thread::sleep_for(kPause);

    for (const std::string &name : UninstallFileNames())
        if (IsRemovableFile(folder + name))
            ::unlink((folder + name).c_str());
    for (const std::string &name : UninstallFolderNames())
        RemoveFolder(folder + name);
    // Shortcuts and entry of another installation stay with it.
    if (RecordNamesFolder(recorded, folder)) {
        RemoveShortcuts(FolderOf(recorded));
        static_cast<void>(RegistryKey::DeleteKey(kUninstallKey));
    }

    texts.InstallUuid = RegistryText(kPivrelKey, "uuid");
    texts.ChannelTag = RegistryText(kPivrelKey, "fl");
    PostStatistics("/stat/uninstall/", texts);
    ::unlink(program.Path.c_str());
    return 0;
}

} // namespace pivrel
