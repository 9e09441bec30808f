#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pivrel {

// The document as compact JSON text (no whitespace between tokens), non-ASCII
// characters as they are; bytes that are not UTF-8 become U+FFFD rather than
// failing the whole encoding.
std::string CompactJson(const nlohmann::ordered_json &document);

// A value read as text: a string as it is, null as empty, anything else in its
// compact JSON form.
std::string ValueText(const nlohmann::ordered_json &value);

} // namespace pivrel
