#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace pivrel {

// The values "settings.cfg" holds, with their defaults.
struct Settings {
    bool TurnOff = true;
    std::int64_t UsbQuality = 4;  // 0 to 8
    std::int64_t WiFiQuality = 2; // 0 to 8
    bool ShowNavigation = true;
    bool StayOnTop = false;
    bool ShowFloatingIcon = true;
    std::int64_t FloatX = -1; // -1: unset
    std::int64_t FloatY = -1;
    std::string SkipVersion;
    bool FirstRun = true;

    bool operator==(const Settings &) const = default;
};

// Reads every key of the settings document. A key that is missing, or whose
// value is not of the key's type, takes its default; so does a quality
// outside 0 to 8. A document that is not an object gives all defaults.
Settings SettingsFromDocument(const nlohmann::ordered_json &document);

// The whole "settings.cfg": the UTF-8 byte-order mark and the compact
// document, keys in their fixed order, "skipversion" only when set, and
// "firstrun" always false (FirstRun is not consulted).
std::string SettingsFileText(const Settings &settings);

} // namespace pivrel
