/*
 * Lists what the uninstaller removes and decides whether a folder is an installation, comparing
 * folders as plain strings that keep their trailing "/".
 */
#include "UninstallPlan.h"

namespace pivrel {

const std::vector<std::string> &UninstallFileNames()
{
    static const std::vector<std::string> names = {"adb", "piv-rel", "Pivrel", kClientIconName};
    return names;
}

const std::vector<std::string> &UninstallFolderNames()
{
    static const std::vector<std::string> names = {"wizard"};
    return names;
}

std::string FolderOf(const std::string &filePath)
{
    const std::size_t slash = filePath.rfind('/');
    // For example, "/opt/p/Uninstall" gives "/opt/p/", and a bare "Uninstall" gives an empty
    // string, which never equals a real folder.
    return slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
}

bool IsInstallation(const std::string &folder, const std::string &recordedUninstallString, bool holdsClient)
{
    return holdsClient || (!folder.empty() && FolderOf(recordedUninstallString) == folder);
}

} // namespace pivrel
