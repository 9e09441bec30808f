/*
 * Applies the autostart switch through the package's startup task when packaged, or through an
 * autostart entry for the program file otherwise. The first-run panel's enable button sets the
 * switch, applies it and then closes the panel the same way skipping does.
 */
#include "Config.h"

#include "platform/autostart/Autostart.h"

namespace pivrel {

void AutoStartSwitchClick(ConfigControls &controls, const ConfigEnvironment &environment, const ClientConfig &config)
{
    if (config.IsPackaged) {
        // With no startup task of that name nothing is changed, and the switch keeps the user's
        // setting.
        if (!environment.Package.LookUpStartupTask("Pivrel"))
            return;
        if (controls.AutoStartSwitch())
            environment.Package.RequestEnableStartupTask("Pivrel");
        else
            environment.Package.DisableStartupTask("Pivrel");
        return;
    }
    // A failed write leaves the switch as the user set it, as the next start reads the truth back.
    if (controls.AutoStartSwitch())
        WriteAutostartEntry(environment.ProgramFile);
    else
        RemoveAutostartEntry();
}

void FirstTimeEnableAutoStartBtnClick(ConfigControls &controls, const ConfigEnvironment &environment,
                                      const ClientConfig &config)
{
    // Set first, because AutoStartSwitchClick reads the switch back to decide.
    controls.SetAutoStartSwitch(true);
    AutoStartSwitchClick(controls, environment, config);
    FirstTimeSkipAutoStartBtnClick(controls);
}

void FirstTimeSkipAutoStartBtnClick(ConfigControls &controls)
{
    controls.SetFirstTimePanelVisible(false);
    controls.HideDialog();
}

} // namespace pivrel
