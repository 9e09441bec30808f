#pragma once

#include "installer/SetupProgram.h"

#include <string>

namespace pivrel {

// Whether folder's file system (that of its nearest existing folder) has room
// for the unpacked package, its size taken from 7-Zip's listing, and for the
// "Uninstall" the installation writes beside it. Empty when it has, otherwise
// the line the card shows: no room, or a package that cannot be listed.
std::string CheckRoomForPackage(const SetupProgram &program, const std::string &folder);

} // namespace pivrel
