#pragma once

#include <string>
#include <string_view>

namespace pivrel {

// One argument of a desktop entry's Exec key, written so that launchers hand
// it to the program unchanged: double-quoted with ", `, $ and \ escaped, % as
// %%, then escaped once more as a string value (\ doubled; newline, tab and
// carriage return as \n, \t, \r), since launchers undo that layer first.
std::string ExecArgument(std::string_view argument);

// The autostart entry that runs programPath with the argument "boot".
std::string AutostartEntryText(std::string_view programPath);

} // namespace pivrel
