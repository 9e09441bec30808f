// The update service's reply, read as the update check reads it: whatever of
// the body parsed, then the members the client uses.
#include "shell/web/UpdateReply.h"
#include "fuzz/FuzzCheck.h"
#include "shell/json/LenientJson.h"

using namespace pivrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    nlohmann::ordered_json content;
    ParseKeepingPrefix(fuzz::Text(data, size), content);
    const UpdateReply reply = ParseUpdateReply(content);
    if (content.is_object() && content.contains("url") && content["url"].is_string())
        fuzz::Require(reply.Url == content["url"].get<std::string>(), "the address as sent");
    for (const bool isStart : {true, false}) {
        const OfferDecision decision = DecideOffer(reply.Update, reply.Version, isStart, "1.5.1");
        fuzz::Require(!decision.Show || reply.Update > 0, "an offer only when the reply makes one");
        fuzz::Require(!decision.OnlyUpdate || reply.Update == 2, "no skipping only when the reply says so");
    }
    return 0;
}
