#pragma once

#include "installer/JobFailure.h"
#include "installer/SetupProgram.h"

#include <string>

namespace pivrel {

// Whether folder's file system (that of its nearest existing folder) has room
// for the unpacked package, its size taken from 7-Zip's listing, and for the
// "Uninstall" the installation writes beside it. No failure when it has;
// otherwise no room, or a package that cannot be listed.
JobFailure CheckRoomForPackage(const SetupProgram &program, const std::string &folder);

} // namespace pivrel
