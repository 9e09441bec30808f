#pragma once

#include "installer/SetupProgram.h"
#include "installer/SetupTexts.h"

#include <string>

namespace pivrel {

// The uninstall role, run without a window: asks the running client to quit
// when it was started from its folder's "Pivrel", ends this user's processes
// started from its folder's "Pivrel" and "adb", removes the listed files and
// folders of its own folder and, when the uninstall entry names this folder's
// "Uninstall", the shortcuts it wrote and the entry; then sends the statistics
// request and deletes its own file. Returns the exit code. A program whose
// resources cannot be read (a truncated download) removes nothing anywhere,
// and a folder that is no installation is left untouched: the line that says
// which goes to stderr and into refusal, and the exit code is 1.
int RunUninstall(const SetupProgram &program, SetupTexts texts, std::string &refusal);

} // namespace pivrel
