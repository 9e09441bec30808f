/*
 * Locates the per-user settings folder and reads and writes configuration files in it. Reading
 * never fails: it returns "{}" so the JSON parse gives an empty object.
 */
#include "SettingsFolder.h"

#include "platform/files/FileIo.h"
#include "platform/folders/UserFolders.h"

namespace pivrel {

namespace {
constexpr std::size_t kMaxConfigBytes = 16 << 20;
}

std::string SettingsFolder()
{
    const std::string home = ConfigHome();
    return home.empty() ? std::string() : home + "Pivrel/";
}

std::string ReadConfigText(const std::string &path)
{
    std::string text;
    // Only absolute paths are read; an empty or relative path, such as one built from a missing
    // folder, gives "{}".
    if (path.empty() || path.front() != '/' || !ReadWholeFile(path, text, kMaxConfigBytes))
        return "{}";
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    return text;
}

bool WriteSettingsFile(const std::string &name, std::string_view bytes, std::string *error)
{
    const std::string folder = SettingsFolder();
    if (folder.empty() || !EnsureFolder(folder)) {
        if (error)
            *error = "settings folder cannot be created";
        return false;
    }
    return WriteFileAtomically(folder + name, bytes, error);
}

} // namespace pivrel
