/*
 * Turns the update service's JSON reply into plain fields, tolerating missing or mistyped members.
 * It then decides, from the "update" level, the offered version and any skipped version, whether
 * the update panel shows and in which form.
 */
#include "UpdateReply.h"

#include <charconv>
#include <cstdint>

namespace pivrel {
namespace {

// Null counts as absent. Other non-strings become their JSON text, so 3 becomes "3", with invalid
// UTF-8 replaced rather than thrown on.
std::string TextOf(const nlohmann::ordered_json &reply, const char *key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    return it->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::int64_t IntegerOf(const nlohmann::ordered_json &reply, const char *key)
{
    const auto it = reply.find(key);
    if (it == reply.end())
        return 0;
    // nlohmann counts unsigned values as integers too, so they are excluded here. Unsigned values
    // above INT64_MAX give 0 instead of wrapping.
    if (it->is_number_integer() && !it->is_number_unsigned())
        return it->get<std::int64_t>();
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(value);
    }
    if (it->is_string()) {
        const auto &text = it->get_ref<const std::string &>();
        std::int64_t value = 0;
        // The whole text must parse. "2" gives 2, while "2x", " 2", "" and out-of-range text give
        // 0. Floating numbers such as 2.0 reach no branch and give 0.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size())
            return value;
    }
    return 0;
}

} // namespace

UpdateReply ParseUpdateReply(const nlohmann::ordered_json &reply)
{
    // An array, string or null reply gives all-empty fields and Update 0.
    if (!reply.is_object())
        return {};
    UpdateReply parsed;
    parsed.Url = TextOf(reply, "url");
    parsed.Hash = TextOf(reply, "hash");
    parsed.Update = IntegerOf(reply, "update");
    parsed.Version = TextOf(reply, "version");
    parsed.Detail = TextOf(reply, "detail");
    return parsed;
}

OfferDecision DecideOffer(std::int64_t update, const std::string &version, bool isStart, const std::string &skipVersion)
{
    OfferDecision decision;
    // Nothing is shown and the skip is kept.
    if (update <= 0)
        return decision;
    // With skip "1.2" at start, offer "1.2" is declined, while "1.3" shows and clears the skip. A
    // manual check shows either offer and leaves the skip alone. Update 2 sets OnlyUpdate; 1 or 3
    // do not.
    if (isStart) {
        if (!skipVersion.empty() && skipVersion == version)
            return decision;
        decision.ClearSkip = true;
    }
    decision.Show = true;
    decision.OnlyUpdate = update == 2;
    return decision;
}

} // namespace pivrel
