#pragma once

#include "installer/JobFailure.h"
#include "installer/SetupProgram.h"

#include <string>

namespace pivrel {

// Extracts the program's package ("pak") into folder (made when missing) with
// its own 7-Zip program ("7ZA"). 7-Zip writes into a private folder inside
// folder, from which the entries then move into place without following any
// link; nothing outside folder is written. The tools' temporary folder and the
// private folder are removed on every path; the password reaches 7-Zip on its
// standard input. No failure on success.
JobFailure ExtractPackage(const SetupProgram &program, const std::string &folder);

} // namespace pivrel
