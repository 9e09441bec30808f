#pragma once

#include "installer/SetupProgram.h"
#include "installer/SetupTexts.h"

namespace pivrel {

struct SetupStart {
    SetupTexts Texts;
    bool HasPackage = false; // false: the uninstall role
};

// The start-up steps before the role is taken: the version text, the role,
// and for the install and update roles the channel tag, the identifier
// (kept, or created and stored), "fl" stored when missing, and the recorded
// uninstaller (InstallDir: non-empty selects the update look).
SetupStart StartSetup(const SetupProgram &program);

} // namespace pivrel
