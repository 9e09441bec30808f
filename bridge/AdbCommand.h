#pragma once

#include "bridge/ProcessRoutines.h"

#include <chrono>
#include <string>
#include <vector>

namespace pivrel {

// The one way the client runs adb. A command is the list of words after
// "adb"; each word reaches adb as one argument, whatever it holds (a serial
// with spaces or quotes stays one word). The adb is the one ProgramPath("adb")
// names, run in AppPath.

// Time limits of the client's adb commands. A command that only changes or
// reads adb's own state answers within milliseconds; these leave room for a
// cold adb server and a busy machine, and end a wedged adb.
inline constexpr std::chrono::seconds kAdbQuickLimit{10};
// A push of the server archive, or "connect" to an address that does not
// answer (adb itself gives up after about 10 s).
inline constexpr std::chrono::seconds kAdbSlowLimit{60};
inline constexpr std::chrono::seconds kAdbConnectLimit{20};
// Commands the user-interface thread waits for while a session ends.
inline constexpr std::chrono::seconds kAdbTeardownLimit{3};

// "adb" and the words, joined by single spaces: the command as a person reads it.
std::string AdbCommandText(const std::vector<std::string> &words);

// "-s", the serial, then the words of a fixed tail (" push piv-rel ..."),
// split at its spaces.
std::vector<std::string> AdbSerialWords(const std::string &serial, const std::string &tail);

// Runs adb with the words; returns its output (stdout and stderr in the order
// written), its exit code and how it ended. Blocks: never on the UI thread.
CommandResult RunAdb(const std::vector<std::string> &words, const CommandLimits &limits = {});

// Starts adb with the words, without waiting and without capturing anything;
// the pid, or 0 when adb cannot be started.
std::uint32_t StartAdb(const std::vector<std::string> &words, ProcessHandle &ProcessHandle);

// What to tell the user about a command that we ended at its time limit or
// output cap; empty otherwise.
std::string AdbFailureText(const std::vector<std::string> &words, const CommandResult &result,
                           const CommandLimits &limits);

} // namespace pivrel
