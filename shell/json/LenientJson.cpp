#include "LenientJson.h"

#include <string>
#include <vector>

namespace pivrel {

namespace {
using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxDepth = 512;

// Adds each value to the document as soon as the parser reports it. Only the
// innermost open container ever grows, so the pointers to the open containers
// stay valid.
class PrefixBuilder {
public:
    explicit PrefixBuilder(Json &root) : root_(root) {}

    bool null() { return Add(nullptr); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(Json::number_integer_t value) { return Add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return Add(value); }
    bool number_float(Json::number_float_t value, const std::string &) { return Add(value); }
    bool string(std::string &value) { return Add(std::move(value)); }
    bool binary(Json::binary_t &value) { return Add(Json::binary(std::move(value))); }
    bool key(std::string &name)
    {
        key_ = std::move(name);
        return true;
    }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    Json *Place(Json &&value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json &parent = *open_.back();
        if (parent.is_object()) {
            Json &slot = parent[key_];
            slot = std::move(value);
            return &slot;
        }
        parent.push_back(std::move(value));
        return &parent.back();
    }
    bool Add(Json &&value)
    {
        Place(std::move(value));
        return true;
    }
    bool Open(Json &&container)
    {
        if (open_.size() >= kMaxDepth)
            return false;
        open_.push_back(Place(std::move(container)));
        return true;
    }
    bool Close()
    {
        open_.pop_back();
        return true;
    }

    Json &root_;
    std::vector<Json *> open_;
    std::string key_;
};
} // namespace

bool ParseKeepingPrefix(std::string_view text, Json &document)
{
    document = nullptr;
    // The parser skips one leading byte-order mark itself; a second one is an error.
    PrefixBuilder builder(document);
    return Json::sax_parse(text.begin(), text.end(), &builder);
}

} // namespace pivrel
