#pragma once

#include <string>
#include <vector>

namespace pivrel {

// The client's icon, packed beside it; the shortcuts show it.
inline constexpr const char *kClientIconName = "Pivrel.png";

// The program files a package can place at the install folder's top level,
// removed in this order by the uninstaller.
const std::vector<std::string> &UninstallFileNames();
// Folders removed with everything in them (a link is removed as a link).
const std::vector<std::string> &UninstallFolderNames();

// The folder of a file path, with its trailing "/"; empty without a "/".
std::string FolderOf(const std::string &filePath);

// The uninstaller acts on its own folder only when that is an installation:
// the folder the uninstall entry records (its "UninstallString"'s folder), or
// one that holds the client program.
bool IsInstallation(const std::string &folder, const std::string &recordedUninstallString, bool holdsClient);

} // namespace pivrel
