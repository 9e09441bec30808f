#include "Utils.h"

#include "platform/files/FileIo.h"
#include "shell/json/JsonText.h"
#include "shell/json/LenientJson.h"

namespace pivrel {

namespace {
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Far above any reply of the service; a larger one is not held in memory.
constexpr std::size_t kMaxJsonReplyBytes = 16 << 20;

// An installer takes minutes on a slow link; only a download that all but
// stops is given up (its size is capped by the caller).
constexpr SpeedFloor kDownloadFloor{4096, 60s};

// Workers are destroyed first, while the request pool they may be using still
// exists; the requests are aborted before that so those jobs end promptly.
struct UtilsUnit {
    HttpRequests requests{4, 60s};
    WorkerPool workers{4};
    ~UtilsUnit() { requests.Abort(); }
};

UtilsUnit &Unit()
{
    static UtilsUnit unit;
    return unit;
}
} // namespace

WorkerPool &NetWorkers() { return Unit().workers; }

HttpRequests &NetRequests() { return Unit().requests; }

int RestJson(const std::string &url, const Json &source, Json &result)
{
    return RestJson(NetRequests(), url, source, result);
}

int RestJson(HttpRequests &requests, const std::string &url, const Json &source, Json &result)
{
    const HttpRequest request{"POST", url, {"Content-Type: application/json;charset=UTF-8"}, CompactJson(source)};
    std::string body;
    const HttpReply reply = requests.Perform(request, [&body](std::string_view piece) {
        if (body.size() + piece.size() > kMaxJsonReplyBytes)
            return false;
        body.append(piece);
        return true;
    });
    if (!reply.Completed)
        return 0;
    if (reply.Status != 200)
        return reply.Status;
    Json document;
    const bool whole = ParseKeepingPrefix(body, document);
    result = std::move(document);
    return whole ? 200 : 0;
}

DownloadResult DownloadToFile(const std::string &url, const std::string &fileName, std::uint64_t maxBytes)
{
    FileWriter file;
    if (!file.Create(fileName))
        return {false, 0};
    std::uint64_t left = maxBytes;
    const HttpReply reply =
        NetRequests().Perform(HttpRequest{"GET", url, {}, {}, kDownloadFloor}, [&](std::string_view piece) {
            if (piece.size() > left)
                return false;
            left -= piece.size();
            return file.Write(piece);
        });
    const bool closed = file.Close();
    return {true, reply.Completed && closed ? reply.Status : 0};
}

} // namespace pivrel
