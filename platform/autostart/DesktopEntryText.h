#pragma once

#include <string>
#include <string_view>

namespace pivrel {

// The Exec value of a desktop entry that runs programPath, followed by
// argument when it is not empty (a plain word such as "boot"). Both GLib's
// launcher and systemd's autostart generator must hand the program exactly its
// path. A path of plain characters is written as it stands; any other is
// carried base64-encoded and decoded at launch by /bin/sh, base64 and xargs,
// because the generator mangles quotes, "$", "\" and control characters and
// GLib refuses a program path holding "%".
std::string ExecValue(std::string_view programPath, std::string_view argument = {});

// A string value with "\", newline, tab and carriage return escaped.
std::string EscapeStringValue(std::string_view value);

// The autostart entry that runs programPath with the argument "boot".
std::string AutostartEntryText(std::string_view programPath);

// The menu and desktop shortcut "Pivrel" that runs programPath in folder and
// shows the picture file iconPath.
std::string ShortcutEntryText(std::string_view programPath, std::string_view folder, std::string_view iconPath);

} // namespace pivrel
