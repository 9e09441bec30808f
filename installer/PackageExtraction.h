#pragma once

#include "installer/JobFailure.h"
#include "installer/SetupProgram.h"

#include <string>

namespace pivrel {

// Extracts the program's package ("pak") into folder (made when missing) with
// its own 7-Zip program ("7ZA"). Both are written into a private temporary
// folder that is removed on every path; the password reaches 7-Zip on its
// standard input. No failure on success.
JobFailure ExtractPackage(const SetupProgram &program, const std::string &folder);

} // namespace pivrel
