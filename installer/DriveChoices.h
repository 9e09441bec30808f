#pragma once

#include <string>
#include <vector>

namespace pivrel {

// The install folder choices of this system: $XDG_DATA_HOME/Pivrel first,
// then "<mount point>/Pivrel" for each other local, fixed, writable disk.
std::vector<std::string> InstallFolderChoices();

} // namespace pivrel
