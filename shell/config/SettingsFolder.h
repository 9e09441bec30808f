#pragma once

#include <string>
#include <string_view>

namespace pivrel {

// <config home>/Pivrel/, formed anew at each call; empty when the user has no
// configuration folder.
std::string SettingsFolder();

// A configuration file's text without its byte-order mark; "{}" when the file
// is missing, unreadable or larger than any real configuration.
std::string ReadConfigText(const std::string &path);

// Creates the settings folder when missing and replaces the file name in it
// with bytes, atomically. False, with the reason in error, when either fails.
bool WriteSettingsFile(const std::string &name, std::string_view bytes, std::string *error);

} // namespace pivrel
