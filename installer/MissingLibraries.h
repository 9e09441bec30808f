#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pivrel {

// The shared libraries that ldd's listing reports as "not found", in order.
std::vector<std::string> MissingLibraries(std::string_view lddOutput);

// The card's line for missing libraries: which they are and one apt-get line
// naming the Debian packages that bring them.
std::string MissingLibrariesMessage(const std::vector<std::string> &missing);

} // namespace pivrel
