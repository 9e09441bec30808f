#pragma once

#include <string>

namespace pivrel {

// The user's configuration folder: $XDG_CONFIG_HOME when it holds an absolute
// path, otherwise $HOME/.config. Read anew at each call, with a trailing "/".
// Empty when neither variable gives an absolute path.
std::string ConfigHome();

} // namespace pivrel
