#pragma once

#include "installer/JobFailure.h"
#include "installer/SetupProgram.h"
#include "installer/SetupTexts.h"

#include <string>

namespace pivrel {

// The first background step: in the update role, once the folder's file
// system is known to have room for the package, the recorded uninstaller is
// run and waited for and InstallDir becomes its folder; then the statistics
// request ("/stat/updateinstall/" or "/stat/install/"). No failure when the
// job goes on; after a failure nothing was changed or sent. Pool thread.
JobFailure PrepareInstall(SetupTexts &texts, const SetupProgram &program);

// The installation into texts.InstallDir: extraction, the check that the
// client's libraries resolve, "Uninstall", the shortcuts, the uninstall entry
// and the client's start. Nothing is recorded and nothing started unless the
// extraction and the check succeed. No failure on success (the client has
// been started). Pool thread.
JobFailure PerformInstall(const SetupTexts &texts, const SetupProgram &program);

} // namespace pivrel
