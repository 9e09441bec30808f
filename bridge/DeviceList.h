#pragma once

#include <string>
#include <vector>

namespace pivrel {

// One line of adb's device list.
struct TPhone {
    std::string Name;   // model text, else the serial; " (WiFi)" added for an address:port serial
    std::string ID;     // the serial as adb lists it
    std::string Status; // adb's state word, such as "device" or "unauthorized"
};

// The phones of one listing, in the order of its lines. Events that pass a
// list lend it for the call only.
using PhoneList = std::vector<TPhone>;

inline constexpr char kUnauthorized[] = "unauthorized";

// Parses the output of "adb devices -l". Lines may end in "\r\n" or "\n" and
// serials may be padded with spaces or followed by a tab. Headings, server
// start-up lines, blank lines, lines of fewer than three fields, lines whose
// second field is not one of adb's state words (its own log and error lines),
// "offline" entries and serials that could pass for an option or break a command line
// (a leading "-", a double quote) are left out.
PhoneList ParseDeviceList(const std::string &output);

} // namespace pivrel
