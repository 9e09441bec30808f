#include "LenientJson.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace pivrel {

namespace {
using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxDepth = 512;

// Adds each value to the document as soon as the parser reports it. Only the
// innermost open container ever grows, so the pointers to the open containers
// stay valid. Each open object keeps an index of its keys: the document's own
// lookup searches every key, which made a file of many keys quadratic to read.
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
            auto &members = static_cast<Members &>(parent.get_ref<Json::object_t &>());
            const auto [at, added] = keys_.back().try_emplace(key_, members.size());
            if (added)
                members.emplace_back(std::move(key_), std::move(value));
            else
                members[at->second].second = std::move(value); // a repeated key keeps its place
            return &members[at->second].second;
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
        keys_.emplace_back();
        return true;
    }
    bool Close()
    {
        open_.pop_back();
        keys_.pop_back();
        return true;
    }

    // The members of an object as the vector they are kept in.
    using Members = Json::object_t::Container;

    Json &root_;
    std::vector<Json *> open_;
    std::vector<std::unordered_map<std::string, std::size_t>> keys_; // per open container; empty for arrays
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
