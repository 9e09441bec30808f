/*
 * Derives the channel tag from the program path. It takes the last part of the path, removes every
 * ".exe", and returns what follows the first dot that remains.
 */
#include "ChannelTag.h"

namespace pivrel {

std::string ChannelTagFromProgramPath(std::string_view programPath)
{
    const std::size_t slash = programPath.rfind('/');
    std::string name(slash == std::string_view::npos ? programPath : programPath.substr(slash + 1));
    // The search starts again where the erase happened. For example, "PivrelSetup.exe.abc" becomes
    // "PivrelSetup.abc", which gives "abc"; "a.b.c" gives "b.c".
    for (std::size_t at = name.find(".exe"); at != std::string::npos; at = name.find(".exe", at))
        name.erase(at, 4);
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

} // namespace pivrel
