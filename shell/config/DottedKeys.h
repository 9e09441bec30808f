#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace pivrel {

// A dotted key names a member of nested objects: "connection.turnoff" is the
// member "turnoff" of the object "connection".

// The value at key, or nullptr when the document does not hold it.
const nlohmann::ordered_json *FindDotted(const nlohmann::ordered_json &document, std::string_view key);

// Sets the value at key, creating the nested objects that do not exist yet
// (at the end of their parent, so each object sits where its first key went).
void SetDotted(nlohmann::ordered_json &document, std::string_view key, nlohmann::ordered_json value);

} // namespace pivrel
