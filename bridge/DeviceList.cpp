#include "DeviceList.h"

#include "bridge/ProcessRoutines.h"

#include <string_view>

namespace pivrel {

namespace {

constexpr std::string_view kSkippedMarkers[] = {
    "List of devices attached",
    "* daemon not running; starting now at",
    "* daemon started successfully",
};

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = line.find_first_of(" \t", start);
        if (end != start)
            fields.push_back(line.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return fields;
}

bool IsBlank(std::string_view line)
{
    for (const char c : line)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

bool IsSkipped(std::string_view line)
{
    for (const std::string_view marker : kSkippedMarkers)
        if (line.find(marker) != std::string_view::npos)
            return true;
    return IsBlank(line);
}

// The text between the first "model:" and the first " device:", or empty.
std::string_view ModelOf(std::string_view line)
{
    static constexpr std::string_view kModel = "model:";
    const std::size_t model = line.find(kModel);
    const std::size_t device = line.find(" device:");
    if (model == std::string_view::npos || device == std::string_view::npos || device < model + kModel.size())
        return {};
    return line.substr(model + kModel.size(), device - model - kModel.size());
}

// adb's own words for a device's state; a line whose second field is none of
// them is adb talking about itself (a log line, a server failure), not a device.
constexpr std::string_view kStateWords[] = {
    "device",     "unauthorized", "offline",     "recovery",   "rescue",  "sideload",
    "bootloader", "host",         "authorizing", "connecting", "unknown", "detached",
};

bool IsDeviceRow(const std::vector<std::string_view> &fields)
{
    for (const std::string_view word : kStateWords)
        if (fields[1] == word)
            return true;
    // A phone adb may not open: "SERIAL no permissions (...); see [...]".
    return fields[1] == "no" && fields[2] == "permissions";
}

// A serial goes onto later command lines; one that reads as an option or
// carries a quote is refused here, once.
bool IsUsableSerial(std::string_view serial)
{
    return serial.front() != '-' && serial.find('"') == std::string_view::npos;
}

} // namespace

PhoneList ParseDeviceList(const std::string &output)
{
    PhoneList phones;
    for (const std::string_view line : SplitLines(output)) {
        if (IsSkipped(line))
            continue;
        const std::vector<std::string_view> fields = SplitFields(line);
        if (fields.size() < 3 || !IsDeviceRow(fields) || !IsUsableSerial(fields[0]))
            continue;
        TPhone phone{{}, std::string(fields[0]), std::string(fields[1])};
        if (phone.Status == "offline")
            continue;
        const std::string_view model = phone.Status == kUnauthorized ? std::string_view{} : ModelOf(line);
        phone.Name = model.empty() ? phone.ID : std::string(model);
        if (IsIPAndPort(phone.ID))
            phone.Name += " (WiFi)";
        phones.push_back(std::move(phone));
    }
    return phones;
}

} // namespace pivrel
