#pragma once

#include "ClientConfig.h"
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
// the guide file into the controls and the returned configuration. Never
// fails: whatever cannot be read takes its default. Runs once, before any
// background job.
ClientConfig ReadConfig(ConfigControls &controls, const ConfigEnvironment &environment);

// Saves the controls' settings and config's SkipVersion to "settings.cfg".
// False, with the reason in error, when the folder or the file cannot be
// written; the old file then stays whole.
[[nodiscard]] bool WriteConfig(const ConfigControls &controls, const ClientConfig &config,
                               std::string *error = nullptr);

// Saves config's DevicesJson to "devices.cfg"; failures as WriteConfig.
[[nodiscard]] bool WriteDevices(const ClientConfig &config, std::string *error = nullptr);

// WriteConfig after an activity ping, unless the application is terminating
// (then true without a save).
[[nodiscard]] bool SaveSettingsSync(const ConfigControls &controls, const ClientConfig &config,
                                    std::string *error = nullptr);

// Applies AutoStartSwitch: the autostart entry exists exactly when it is on.
void AutoStartSwitchClick(ConfigControls &controls, const ConfigEnvironment &environment, const ClientConfig &config);

// The two buttons of the first-run panel.
void FirstTimeEnableAutoStartBtnClick(ConfigControls &controls, const ConfigEnvironment &environment,
                                      const ClientConfig &config);
void FirstTimeSkipAutoStartBtnClick(ConfigControls &controls);

} // namespace pivrel
