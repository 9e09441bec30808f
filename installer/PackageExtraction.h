#pragma once

#include "installer/JobFailure.h"
#include "installer/SetupProgram.h"

#include <string>

namespace pivrel {

// Extracts the program's package ("pak") with its own 7-Zip program ("7ZA")
// into target, a new private folder inside installFolder: 7-Zip writes through
// links it finds, so it never writes into the install folder itself. The
// tools' temporary folder is removed on every path; the password reaches 7-Zip
// on its standard input. No failure on success; a failure names installFolder.
JobFailure ExtractPackage(const SetupProgram &program, const std::string &target, const std::string &installFolder);

} // namespace pivrel
