/*
 * Builds the client's configuration at startup and fills the form's controls from it. The trimmed
 * package full name decides whether the client runs as a package, which picks the packaged or
 * unpackaged startup step. Both steps write the install identifier into config and may set the
 * autostart switch. Then the settings folder is ensured and settings.cfg, devices.cfg and the
 * application's wizard/brand.cfg are read, and each is pushed into the controls and kept in
 * config. A missing or broken file gives defaults or an empty object rather than failing.
 */
#include "Config.h"

#include "InstallId.h"
#include "Settings.h"
#include "SettingsFolder.h"
#include "platform/autostart/Autostart.h"
#include "platform/files/FileIo.h"
#include "shell/json/JsonText.h"
#include "shell/json/LenientJson.h"

#include <optional>
#include <utility>

namespace pivrel {

namespace {
using Json = nlohmann::ordered_json;

// Restart only after the package was serviced: not after a crash, a hang or a reboot.
constexpr unsigned kRestartAfterServicingOnly = 11;

void ReadPackagedStartup(ConfigControls &controls, AppPackage &package, ClientConfig &config)
{
    controls.HideCheckUpdateBtn();
    package.RegisterRestart("update", kRestartAfterServicingOnly);
    // Both fields are set only when an identifier comes back, even an empty one; nullopt leaves
    // them as they were.
    if (std::optional<std::string> uuid = LoadInstallUuid()) {
        config.InstallUuid = std::move(*uuid);
        config.ChannelTag = "WinStore";
    }
    // When no startup task state comes back, the autostart switch is left untouched.
    if (const auto state = package.LookUpStartupTask("Pivrel"))
        controls.SetAutoStartSwitch(*state == AppPackage::StartupTaskState::Enabled);
}

void ReadUnpackagedStartup(ConfigControls &controls, ClientConfig &config)
{
    const std::string folder = SettingsFolder();
    config.NewSetupPath = folder.empty() ? std::string() : folder + "NewSetup";
    // Unlike the packaged path, nullopt here becomes an empty identifier.
    config.InstallUuid = LoadInstallUuid().value_or(std::string());
    controls.SetAutoStartSwitch(AutostartEntryExists());
}

void ApplySettings(ConfigControls &controls, const Settings &s, ClientConfig &config)
{
    controls.SetTurnOffSwitch(s.TurnOff);
    controls.SetUsbQualityTrackBar(static_cast<int>(s.UsbQuality));
    controls.SetWiFiQualityTrackBar(static_cast<int>(s.WiFiQuality));
    controls.SetShowNavigationSwitch(s.ShowNavigation);
    // The bar follows the switch as just set, read back from the control.
    controls.SetShowNavigationBar(controls.ShowNavigationSwitch());
    controls.SetStayOnTopSwitch(s.StayOnTop);
    controls.SetTopMost(controls.IsMaximized());
    controls.SetShowFloatingIconSwitch(s.ShowFloatingIcon);
    config.SkipVersion = s.SkipVersion;
    controls.SetFirstTimePanelVisible(s.FirstRun);
    if (s.FirstRun)
        controls.ShowDialog();
    controls.MoveFloatForm(PlaceFloatForm(s.FloatX, s.FloatY, controls.MainWindowDisplay(),
                                          controls.FloatFormClientWidth(), controls.FloatFormClientHeight()));
}

// Parsed as far as the text is valid; a top level that is not an object holds no members.
Json ReadMembers(const std::string &path)
{
    Json document;
    ParseKeepingPrefix(ReadConfigText(path), document);
    // For example, the text [1,2] parses to an array and yields an empty object, so callers can
    // always iterate members.
    return document.is_object() ? document : Json::object();
}
} // namespace

std::string GetUwpFullName(AppPackage &package)
{
    const std::string name = package.FullName();
    const std::size_t first = name.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // Trims spaces, tabs and line breaks at both ends: for two spaces, A and a newline, first and
    // last are both 2, giving A; all-blank text gives empty.
    return name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
}

ClientConfig ReadConfig(ConfigControls &controls, const ConfigEnvironment &environment)
{
    ClientConfig config;
    config.IsPackaged = !GetUwpFullName(environment.Package).empty();
    if (config.IsPackaged)
        ReadPackagedStartup(controls, environment.Package, config);
    else
        ReadUnpackagedStartup(controls, config);

    const std::string folder = SettingsFolder();
    if (!folder.empty())
        EnsureFolder(folder);
    Json settings;
    // Without a folder the path is empty, ReadConfigText returns "{}" and every setting takes its
    // default.
    ParseKeepingPrefix(ReadConfigText(folder.empty() ? folder : folder + "settings.cfg"), settings);
    ApplySettings(controls, SettingsFromDocument(settings), config);

    config.DevicesJson = ReadMembers(folder.empty() ? folder : folder + "devices.cfg");
    for (const auto &[ip, name] : config.DevicesJson.items())
        controls.AddListItem(ip, false, ValueText(name));

    config.BrandsJson = ReadMembers(environment.AppPath + "wizard/brand.cfg");
    for (const auto &brand : config.BrandsJson.items())
        controls.AppendBrand(brand.key());
    if (controls.BrandCount() > 0)
        controls.SelectFirstBrand();
    return config;
}

} // namespace pivrel
