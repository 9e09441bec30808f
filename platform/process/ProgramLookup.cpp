#include "ProgramLookup.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pivrel {

std::string ResolveProgram(const std::string &name, const std::string &programFolder)
{
    if (name.empty() || name.find('/') != std::string::npos || programFolder.empty())
        return name;
    std::string candidate = programFolder;
    if (candidate.back() != '/')
        candidate += '/';
    candidate += name;
    struct stat info{};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    return name;
}

} // namespace pivrel
