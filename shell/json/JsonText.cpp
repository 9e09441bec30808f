/*
 * Renders JSON values as text, compact for files and as plain strings for display.
 */
#include "JsonText.h"

namespace pivrel {

std::string CompactJson(const nlohmann::ordered_json &document)
{
    // Indent -1 gives compact output; false keeps non-ASCII characters unescaped.
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string ValueText(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return {};
    return CompactJson(value);
}

} // namespace pivrel
