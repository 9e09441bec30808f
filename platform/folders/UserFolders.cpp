#include "UserFolders.h"

#include <cstdlib>

namespace pivrel {

namespace {
std::string AbsoluteFromEnv(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    std::string path(value);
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

} // namespace pivrel
