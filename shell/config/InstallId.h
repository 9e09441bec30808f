#pragma once

#include <string>

namespace pivrel {

// A new random identifier in registry form: braces, upper-case hexadecimal
// digits, 38 characters.
std::string NewGuidText();

// Loads InstallUuid from the store's "Software\Pivrel" key (creating the key),
// and stores a new identifier when "uuid" is absent or empty, in one step
// under the store's lock: programs starting together get the same one. A packaged
// client also takes the "WinStore" channel tag from there. Without a usable
// key, or with a "uuid" that is not text, nothing is read or written.
void LoadInstallUuid(bool packaged);

} // namespace pivrel
