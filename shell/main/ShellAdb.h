#pragma once

#include "bridge/AdbCommand.h"

#include <string>
#include <vector>

namespace pivrel {

// The shell's adb jobs: a command the user waits for is bounded, and one that
// had to be ended is told to the user.

// Runs adb with the words within the limit (worker thread); a command ended
// at its limit or output cap is reported with ShowCommandFailure.
CommandResult RunShellAdb(const std::vector<std::string> &words, std::chrono::milliseconds limit = kAdbQuickLimit);

// Tells the user what failed, as a desktop notification. Any thread.
void ShowCommandFailure(const std::string &what);

} // namespace pivrel
