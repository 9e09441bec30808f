#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace pivrel {

// The members of the update service's reply that the client reads.
struct UpdateReply {
    std::string Url;         // where the installer is downloaded from; empty: nothing offered
    std::string Hash;        // the installer's SHA-1 in hex, any case
    std::int64_t Update = 0; // above 0: offer; 2: offer without postponing or skipping
    std::string Version;
    std::string Detail;

    bool operator==(const UpdateReply &) const = default;
};

// Reads the reply; absent members stay empty (and "update" 0), a member of
// another JSON type is taken in its JSON text, and an "update" that is not an
// integer, or text holding one, counts as 0. Never throws.
UpdateReply ParseUpdateReply(const nlohmann::ordered_json &reply);

// What the update panel does with an offer whose installer is in place.
struct OfferDecision {
    bool Show = false;       // show the panel
    bool ClearSkip = false;  // forget the skipped version
    bool OnlyUpdate = false; // hide the buttons that postpone or skip
};

// A start check declines silently the version the user skipped, and
// forgets the skip when another version is offered; a manual check ignores it.
OfferDecision DecideOffer(std::int64_t update, const std::string &version, bool isStart,
                          const std::string &skipVersion);

} // namespace pivrel
