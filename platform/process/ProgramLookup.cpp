/*
 * Resolves a bare program name to a file path: programFolder is tried first, then each PATH entry
 * in order, taking the first regular file we may execute.
 */
#include "ProgramLookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace pivrel {

namespace {

bool IsExecutableFile(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string InFolder(std::string_view folder, const std::string &name)
{
    std::string path(folder);
    // Callers pass only non-empty folders, so back() is defined. Example: "/opt/x" and "tool" give
    // "/opt/x/tool".
    if (path.back() != '/')
        path += '/';
    return path + name;
}

} // namespace

std::string FindProgram(const std::string &name, const std::string &programFolder)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    if (!programFolder.empty() && IsExecutableFile(InFolder(programFolder, name)))
        return InFolder(programFolder, name);
    const char *path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        if (!folder.empty() && IsExecutableFile(InFolder(folder, name)))
            return InFolder(folder, name);
        // Example: PATH "/a::/b" yields "/a", an empty entry that is skipped, then "/b"; the last
        // piece, having no colon, empties the view and ends the loop.
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    }
    return {};
}

} // namespace pivrel
