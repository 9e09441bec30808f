#pragma once

#include <string>

namespace pivrel {

// The user's configuration folder: $XDG_CONFIG_HOME when it holds an absolute
// path, otherwise $HOME/.config. Read anew at each call, with a trailing "/".
// Empty when neither variable gives an absolute path.
std::string ConfigHome();

} // namespace pivrel

namespace pivrel {

// The user's data folder: $XDG_DATA_HOME when absolute, otherwise
// $HOME/.local/share; with a trailing "/", empty when neither gives a path.
std::string DataHome();

// The user's desktop folder: XDG_DESKTOP_DIR of <config home>/user-dirs.dirs
// ("$HOME/..." or an absolute path), otherwise $HOME/Desktop; with a trailing
// "/", empty without a home.
std::string DesktopFolder();

} // namespace pivrel
