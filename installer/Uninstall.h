#pragma once

#include "installer/SetupProgram.h"
#include "installer/SetupTexts.h"

#include <string>

namespace pivrel {

// The uninstall role, run without a window: asks the running client to quit,
// ends this user's processes started from its folder's "Pivrel" and "adb",
// removes the listed files and folders of its own folder, the shortcuts and
// the uninstall entry, sends the statistics request and deletes its own file.
// Returns the exit code. A folder that is no installation is left untouched:
// the line that says so, or that this program file is damaged when its
// resources cannot be read (a truncated download), goes to stderr and into
// refusal, and the exit code is 1.
int RunUninstall(const SetupProgram &program, SetupTexts texts, std::string &refusal);

} // namespace pivrel
