#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace pivrel {

// Parses text into document, building it as the text is read: when the text
// breaks off or goes wrong part-way, every value completed before the error
// stays in the document (a member whose value was not finished is left out).
// Text with no value at all leaves a null document. Nesting deeper than 512
// levels counts as an error there. A leading UTF-8 byte-order mark is skipped.
// Returns true only when the whole text was one valid JSON value.
bool ParseKeepingPrefix(std::string_view text, nlohmann::ordered_json &document);

} // namespace pivrel
