#pragma once

#include <string>

namespace pivrel {

// What the installer knows for its whole run. Filled at start on the
// user-interface thread; InstallDir is settled by the job before it installs.
struct SetupTexts {
    std::string InstallDir;   // with a trailing "/"; in the update role first the recorded "UninstallString"
    std::string ChannelTag;   // sent as "fl"
    std::string LangCode;     // sent as "lang"; always empty
    std::string InstallUuid;  // sent as "uuid"
    std::string SetupVersion; // the resource "VER"
};

// Key paths of the key-value store.
inline constexpr const char *kPivrelKey = "Software\\Pivrel";
inline constexpr const char *kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pivrel";

} // namespace pivrel
