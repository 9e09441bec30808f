/*
 * Converts between the Settings values and the nested settings document addressed by dotted keys
 * such as connection.usbquality. Reading checks each key's JSON type and falls back to the field's
 * default. Writing builds a fresh object in a fixed key order from the struct.
 */
#include "Settings.h"

#include "DottedKeys.h"
#include "shell/json/JsonText.h"

#include <limits>
#include <optional>

namespace pivrel {

namespace {
using Json = nlohmann::ordered_json;

bool ReadBool(const Json &document, const char *key, bool fallback)
{
    const Json *value = FindDotted(document, key);
    // Only a JSON boolean counts: a number 1 or the text "true" gives the fallback.
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

std::optional<std::int64_t> ReadInt64(const Json &document, const char *key)
{
    const Json *value = FindDotted(document, key);
    if (!value)
        return std::nullopt;
    // An unsigned value above the int64 maximum, such as 2^63, gives nullopt instead of wrapping
    // negative; a float such as 4.0 is neither integer kind and also gives nullopt.
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    return std::nullopt;
}

std::int64_t ReadQuality(const Json &document, const char *key, std::int64_t fallback)
{
    const std::int64_t quality = ReadInt64(document, key).value_or(fallback);
    // The range is checked after the type check: a stored 9 for USB quality gives the default 4,
    // as does a missing key.
    return quality < 0 || quality > 8 ? fallback : quality;
}
} // namespace

Settings SettingsFromDocument(const Json &document)
{
    Settings s;
    s.TurnOff = ReadBool(document, "connection.turnoff", s.TurnOff);
    s.UsbQuality = ReadQuality(document, "connection.usbquality", s.UsbQuality);
    s.WiFiQuality = ReadQuality(document, "connection.wifiquality", s.WiFiQuality);
    s.ShowNavigation = ReadBool(document, "control.navigationbar", s.ShowNavigation);
    s.StayOnTop = ReadBool(document, "general.stayontop", s.StayOnTop);
    s.ShowFloatingIcon = ReadBool(document, "general.showfloatingicon", s.ShowFloatingIcon);
    s.FloatX = ReadInt64(document, "floatform.x").value_or(s.FloatX);
    s.FloatY = ReadInt64(document, "floatform.y").value_or(s.FloatY);
    if (const Json *skip = FindDotted(document, "skipversion"))
        s.SkipVersion = ValueText(*skip);
    s.FirstRun = ReadBool(document, "firstrun", s.FirstRun);
    return s;
}

std::string SettingsFileText(const Settings &s)
{
    Json document = Json::object();
    SetDotted(document, "connection.turnoff", s.TurnOff);
    SetDotted(document, "connection.usbquality", s.UsbQuality);
    SetDotted(document, "connection.wifiquality", s.WiFiQuality);
    SetDotted(document, "control.navigationbar", s.ShowNavigation);
    SetDotted(document, "general.stayontop", s.StayOnTop);
    SetDotted(document, "general.showfloatingicon", s.ShowFloatingIcon);
    SetDotted(document, "floatform.x", s.FloatX);
    SetDotted(document, "floatform.y", s.FloatY);
    if (!s.SkipVersion.empty())
        SetDotted(document, "skipversion", s.SkipVersion);
    // Written false so the next start reads FirstRun false and skips the first-time panel.
    SetDotted(document, "firstrun", false);
    return "\xEF\xBB\xBF" + CompactJson(document);
}

} // namespace pivrel
