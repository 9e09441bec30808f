/*
 * Walks and builds nested JSON objects along dotted keys, one segment per loop step, so "a.b.c" is
 * member c of b of a.
 */
#include "DottedKeys.h"

#include <string>

namespace pivrel {

using Json = nlohmann::ordered_json;

const Json *FindDotted(const Json &document, std::string_view key)
{
    const Json *node = &document;
    for (;;) {
        const std::size_t dot = key.find('.');
        // A non-object anywhere on the path, the document included, means the key is not held.
        if (!node->is_object())
            return nullptr;
        const auto it = node->find(std::string(key.substr(0, dot)));
        if (it == node->end())
            return nullptr;
        node = &*it;
        if (dot == std::string_view::npos)
            return node;
        key.remove_prefix(dot + 1);
    }
}

void SetDotted(Json &document, std::string_view key, Json value)
{
    Json *node = &document;
    for (;;) {
        // A scalar or array on the path is replaced by an empty object, and its old value is lost.
        if (!node->is_object())
            *node = Json::object();
        const std::size_t dot = key.find('.');
        // operator[] appends a missing member at the end of the ordered object.
        node = &(*node)[std::string(key.substr(0, dot))];
        if (dot == std::string_view::npos) {
            *node = std::move(value);
            return;
        }
        key.remove_prefix(dot + 1);
    }
}

} // namespace pivrel
