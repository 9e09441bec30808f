/*
 * Finds the user's configuration, data and desktop folders from environment variables, and the
 * desktop folder also from user-dirs.dirs. Each result ends in "/" and is empty without a usable
 * absolute path.
 */
#include "UserFolders.h"

#include <cstdlib>
#include <fstream>

namespace pivrel {

namespace {
std::string AbsoluteFromEnv(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    std::string path(value);
    // For example, "/home/u" becomes "/home/u/"; back() is safe because the value starts with "/".
    if (path.back() != '/')
        path += '/';
    return path;
}
} // namespace

std::string ConfigHome()
{
    // Relative values are ignored, as the base-directory rules ask.
    std::string home = AbsoluteFromEnv("XDG_CONFIG_HOME");
    if (!home.empty())
        return home;
    home = AbsoluteFromEnv("HOME");
    return home.empty() ? std::string() : home + ".config/";
}

std::string DataHome()
{
    std::string home = AbsoluteFromEnv("XDG_DATA_HOME");
    if (!home.empty())
        return home;
    home = AbsoluteFromEnv("HOME");
    return home.empty() ? std::string() : home + ".local/share/";
}

std::string DesktopFolder()
{
    const std::string home = AbsoluteFromEnv("HOME");
    if (home.empty())
        return {};
    // Lines such as XDG_DESKTOP_DIR="$HOME/Desktop", as xdg-user-dirs writes them.
    std::ifstream dirs(ConfigHome() + "user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        // The length check keeps the key's own opening quote from also counting as the closing
        // one.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // "$HOME/Desktop" becomes, for example, "/home/u/Desktop". Any other use of "$", quotes or
        // backslashes is skipped, not expanded.
        if (value.rfind("$HOME/", 0) == 0)
            value = home + value.substr(6);
        else if (value.empty() || value[0] != '/' || value.find_first_of("\\\"$") != std::string::npos)
            continue;
        if (value.back() != '/')
            value += '/';
        return value;
    }
    // Also reached when the file is missing or has no usable line.
    return home + "Desktop/";
}

} // namespace pivrel
