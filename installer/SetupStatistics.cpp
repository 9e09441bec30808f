#include "SetupStatistics.h"

#include "shell/net/Utils.h"
#include "shell/web/StatRequest.h"
#include "shell/web/WebService.h"

namespace pivrel {

void PostStatistics(const std::string &path, const SetupTexts &texts)
{
    const StatFields fields{texts.LangCode,     texts.ChannelTag, texts.InstallUuid,
                            texts.SetupVersion, std::nullopt,     LocalSecondsAsUtc(std::chrono::system_clock::now())};
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    static_cast<void>(RestJson(WebService().ServiceUrl + path, StatRequest(fields, WebService().Salt), reply));
}

} // namespace pivrel
