#pragma once

#include "installer/JobFailure.h"
#include "installer/SetupProgram.h"
#include "installer/SetupTexts.h"

#include <string>

namespace pivrel {

// The first background step: in the update role the recorded uninstaller is
// run and waited for and InstallDir becomes its folder; then the statistics
// request ("/stat/updateinstall/" or "/stat/install/"). Pool thread.
void PrepareInstall(SetupTexts &texts);

// The installation into texts.InstallDir: extraction, the check that the
// client's libraries resolve, "Uninstall", the shortcuts, the uninstall entry
// and the client's start. Nothing is recorded and nothing started unless the
// extraction and the check succeed. No failure on success (the client has
// been started). Pool thread.
JobFailure PerformInstall(const SetupTexts &texts, const SetupProgram &program);

} // namespace pivrel
