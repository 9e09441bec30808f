/*
 * Makes a uniquely named owner-only folder with mkdtemp and removes it recursively in the
 * destructor. A failure leaves path_ empty, and the destructor then does nothing.
 */
#include "PrivateTempFolder.h"

#include <cstdlib>
#include <filesystem>

namespace pivrel {

PrivateTempFolder::PrivateTempFolder(const std::string &prefix, const std::string &parent)
{
    const char *tmp = std::getenv("TMPDIR");
    // A TMPDIR that is not absolute is ignored, and parent is used exactly as given, so it must
    // end in "/".
    const std::string base = !parent.empty()        ? parent
                             : tmp && tmp[0] == '/' ? std::string(tmp) + "/"
                                                    : std::string("/tmp/");
    std::string pattern = base + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data())) // made 0700
        path_ = pattern + "/";
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace pivrel
