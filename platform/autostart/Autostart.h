#pragma once

#include <string>

namespace pivrel {

// The per-user autostart entry <config home>/autostart/Pivrel.desktop, which
// desktop sessions run at log-in. Any entry of that name counts as present,
// whatever program it names.
std::string AutostartEntryPath();
bool AutostartEntryExists();
// Writes the entry anew for programPath (with " boot"), replacing any other;
// creates the autostart folder when missing.
bool WriteAutostartEntry(const std::string &programPath);
// True when no entry is left.
bool RemoveAutostartEntry();

} // namespace pivrel
