#include "SetupStatistics.h"

#include "shell/net/Utils.h"
#include "shell/web/StatRequest.h"
#include "shell/web/WebService.h"

namespace pivrel {

namespace {

using namespace std::chrono_literals;

// Nothing uses the answer: a slow or unreachable service holds the user no longer than this.
constexpr std::chrono::seconds kPingLimit = 5s;

HttpRequests &Pings()
{
    static HttpRequests pings{1, kPingLimit};
    return pings;
}

} // namespace

void PostStatistics(const std::string &path, const SetupTexts &texts)
{
    const StatFields fields{texts.LangCode,     texts.ChannelTag, texts.InstallUuid,
                            texts.SetupVersion, std::nullopt,     LocalSecondsAsUtc(std::chrono::system_clock::now())};
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    static_cast<void>(RestJson(Pings(), WebService().ServiceUrl + path, StatRequest(fields, WebService().Salt), reply));
}

} // namespace pivrel
