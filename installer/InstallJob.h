#pragma once

#include "installer/JobFailure.h"
#include "installer/SetupProgram.h"
#include "installer/SetupTexts.h"
#include "installer/StagedInstall.h"

#include <functional>
#include <string>

namespace pivrel {

// The first background step. In the update role the new installation is
// staged in the recorded folder and the store is seen to take the record;
// only then is replacing called (the old installation is about to go), the
// recorded uninstaller run and waited for, and InstallDir made its folder.
// Then the statistics request ("/stat/updateinstall/" or "/stat/install/").
// No failure when the job goes on; after a failure nothing was changed or
// sent. Pool thread.
JobFailure PrepareInstall(SetupTexts &texts, const SetupProgram &program, StagedInstall &staged,
                          const std::function<void()> &replacing);

// The installation into texts.InstallDir: a fresh install stages it now (an
// update has), then it moves into place and is recorded; then the shortcuts
// and the client's start. A fresh install that fails takes back what it
// wrote. No failure on success (the client has been started). Pool thread.
JobFailure PerformInstall(const SetupTexts &texts, const SetupProgram &program, StagedInstall &staged);

} // namespace pivrel
