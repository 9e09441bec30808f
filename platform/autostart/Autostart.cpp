/*
 * Derives the autostart entry's path from ConfigHome and writes, checks or removes that one file.
 * Every function fails, or reports no entry, when no configuration folder is found.
 */
#include "Autostart.h"

#include "DesktopEntryText.h"
#include "platform/files/FileIo.h"
#include "platform/folders/UserFolders.h"

#include <cerrno>
#include <unistd.h>

namespace pivrel {

namespace {
std::string AutostartFolder()
{
    const std::string home = ConfigHome();
    // ConfigHome already ends in "/", so this gives for example "/home/u/.config/autostart", with
    // no trailing "/".
    return home.empty() ? std::string() : home + "autostart";
}
} // namespace

std::string AutostartEntryPath()
{
    const std::string folder = AutostartFolder();
    return folder.empty() ? std::string() : folder + "/Pivrel.desktop";
}

bool AutostartEntryExists()
{
    const std::string path = AutostartEntryPath();
    return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

bool WriteAutostartEntry(const std::string &programPath)
{
    const std::string folder = AutostartFolder();
    return !folder.empty() && EnsureFolder(folder) &&
           WriteFileAtomically(AutostartEntryPath(), AutostartEntryText(programPath));
}

bool RemoveAutostartEntry()
{
    const std::string path = AutostartEntryPath();
    // ENOENT means there was nothing to remove, which is still the wanted outcome.
    return !path.empty() && (::unlink(path.c_str()) == 0 || errno == ENOENT);
}

} // namespace pivrel
