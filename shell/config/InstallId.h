#pragma once

#include <optional>
#include <string>

namespace pivrel {

// A new random identifier in registry form: braces, upper-case hexadecimal
// digits, 38 characters.
std::string NewGuidText();

// The identifier from the store's "Software\Pivrel" key (creating the key),
// after storing a new one when "uuid" is absent or empty, in one step under
// the store's lock: programs starting together get the same one. Empty when
// the key opens but its values cannot be read. Without a usable key, or with
// a "uuid" that is not text, nothing is read or written: nullopt.
std::optional<std::string> LoadInstallUuid();

} // namespace pivrel
