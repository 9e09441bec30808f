#pragma once

#include <string>

namespace pivrel {

// The two "Pivrel.desktop" shortcuts: in the desktop folder and in the
// applications menu ($XDG_DATA_HOME/applications).
std::string DesktopShortcutPath();
std::string MenuShortcutPath();

// Writes the shortcut for the client in installFolder, showing the client's
// icon there, only when no file of that name exists (an existing one is never
// replaced). The menu folder is made when missing; a missing desktop folder is
// left so. False when a shortcut could not be written.
bool WriteShortcuts(const std::string &installFolder);

// Removes each shortcut that holds exactly what WriteShortcuts writes for
// installFolder; one the user made or changed, or another folder's, stays.
void RemoveShortcuts(const std::string &installFolder);

} // namespace pivrel
