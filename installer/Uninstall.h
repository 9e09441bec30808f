#pragma once

#include "installer/SetupProgram.h"
#include "installer/SetupTexts.h"

namespace pivrel {

// The uninstall role, run without a window: asks the running client to quit,
// ends this user's processes started from its folder's "Pivrel" and "adb",
// removes the listed files and folders of its own folder, the shortcuts and
// the uninstall entry, sends the statistics request and deletes its own file.
// A folder that is no installation is left untouched. Returns the exit code.
int RunUninstall(const SetupProgram &program, SetupTexts texts);

} // namespace pivrel
