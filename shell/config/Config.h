#pragma once

#include "ConfigControls.h"
#include "platform/packaging/AppPackage.h"

#include <string>

namespace pivrel {

// Where the running client is, for the autostart entry and the guide file.
struct ConfigEnvironment {
    AppPackage &Package;
    std::string ProgramFile; // full path of the running program file
    std::string AppPath;     // the program folder, with a trailing "/"
};

// The package's full name without surrounding blanks; empty when unpackaged.
std::string GetUwpFullName(AppPackage &package);

// Loads the identifier, the autostart state, "settings.cfg", "devices.cfg" and
// the guide file into the globals and the controls. Never fails: whatever
// cannot be read takes its default. Runs once, before any background job.
void ReadConfig(ConfigControls &controls, const ConfigEnvironment &environment);

// Saves the controls' settings to "settings.cfg". False, with the reason in
// error, when the folder or the file cannot be written; the old file then
// stays whole.
[[nodiscard]] bool WriteConfig(const ConfigControls &controls, std::string *error = nullptr);

// Saves DevicesJson to "devices.cfg"; failures as WriteConfig.
[[nodiscard]] bool WriteDevices(std::string *error = nullptr);

// WriteConfig after an activity ping, unless the application is terminating
// (then true without a save).
[[nodiscard]] bool SaveSettingsSync(const ConfigControls &controls, std::string *error = nullptr);

// Applies AutoStartSwitch: the autostart entry exists exactly when it is on.
void AutoStartSwitchClick(ConfigControls &controls, const ConfigEnvironment &environment);

// The two buttons of the first-run panel.
void FirstTimeEnableAutoStartBtnClick(ConfigControls &controls, const ConfigEnvironment &environment);
void FirstTimeSkipAutoStartBtnClick(ConfigControls &controls);

} // namespace pivrel
