#pragma once

#include "HttpRequests.h"
#include "platform/threading/WorkerPool.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace pivrel {

// The worker pool of the web and repeating jobs: up to 4 workers, started as
// jobs arrive and kept afterwards.
WorkerPool &NetWorkers();

// The pool every web request goes through: at most 4 at once, 60 seconds
// limit for the reply (a download's instead ends when it all but stops).
HttpRequests &NetRequests();

// POSTs source, compact UTF-8 JSON, to url and waits for the reply. Returns
// the status, or 0 when no reply arrived. With status 200 the body is parsed
// into result; a body that is not valid JSON gives 0 and leaves in result
// what was read before the error. Any other status leaves result untouched.
// Any thread; never throws.
int RestJson(const std::string &url, const nlohmann::ordered_json &source, nlohmann::ordered_json &result);
// The same through another pool of requests (one with a shorter limit, say).
int RestJson(HttpRequests &requests, const std::string &url, const nlohmann::ordered_json &source,
             nlohmann::ordered_json &result);

struct DownloadResult {
    // False: fileName could not be created (its folder missing, say) and no
    // request was made. The caller must look at this before Status.
    bool FileCreated = false;
    int Status = 0; // the reply's status, or 0 when the request failed
};

// GETs url into fileName, which is created or emptied first; the body is
// written whatever the status, and the file keeps whatever arrived. A body
// longer than maxBytes ends the request as failed once that much is written.
// It may take as long as it needs while more than 4 KB a second arrive on
// average over each minute.
// Any thread; never throws.
[[nodiscard]] DownloadResult DownloadToFile(const std::string &url, const std::string &fileName,
                                            std::uint64_t maxBytes);

} // namespace pivrel
