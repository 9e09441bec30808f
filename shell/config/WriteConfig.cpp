/*
 * Collects the current control values into Settings and writes settings.cfg, or writes the devices
 * document, through WriteSettingsFile in the settings folder.
 */
#include "Config.h"

#include "Settings.h"
#include "SettingsFolder.h"
#include "platform/math/Rounding.h"
#include "platform/ui/UiThread.h"
#include "shell/json/JsonText.h"

namespace pivrel {

namespace {
// Track bar positions arrive as doubles and are rounded to the integer quality the file stores.
std::int64_t RoundTrackBar(double value) { return static_cast<std::int64_t>(NearestEven(value)); }
} // namespace

bool WriteConfig(const ConfigControls &controls, const ClientConfig &config, std::string *error)
{
    Settings s;
    s.TurnOff = controls.TurnOffSwitch();
    s.UsbQuality = RoundTrackBar(controls.UsbQualityTrackBar());
    s.WiFiQuality = RoundTrackBar(controls.WiFiQualityTrackBar());
    s.ShowNavigation = controls.ShowNavigationSwitch();
    s.StayOnTop = controls.StayOnTopSwitch();
    s.ShowFloatingIcon = controls.ShowFloatingIconSwitch();
    const FloatPosition position = controls.FloatFormPosition();
    s.FloatX = position.X;
    s.FloatY = position.Y;
    // FirstRun is left at its default because SettingsFileText always writes it false.
    s.SkipVersion = config.SkipVersion;
    return WriteSettingsFile("settings.cfg", SettingsFileText(s), error);
}

bool WriteDevices(const ClientConfig &config, std::string *error)
{
    return WriteSettingsFile("devices.cfg", "\xEF\xBB\xBF" + CompactJson(config.DevicesJson), error);
}

bool SaveSettingsSync(const ConfigControls &controls, const ClientConfig &config, std::string *error)
{
    // While the application terminates, nothing is written and success is reported, with error
    // untouched.
    if (ApplicationTerminating())
        return true;
    return WriteConfig(controls, config, error);
}

} // namespace pivrel
