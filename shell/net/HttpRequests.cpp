/*
 * Runs blocking libcurl transfers under a counted limit. Perform takes a slot, waiting on changed_
 * while the pool is full, runs Transfer on the caller's thread, then frees the slot and wakes the
 * waiters. Abort sets a flag that turns away waiting and new callers and stops running transfers
 * through the progress callback. The destructor aborts, then waits for the running count to reach
 * zero before releasing libcurl's global state.
 */
#include "HttpRequests.h"

#include <curl/curl.h>

#include <memory>
#include <type_traits>

namespace pivrel {

namespace {
struct EasyDeleter {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

struct SinkContext {
    const HttpBodySink *sink;
};

// libcurl treats any return other than size times count as a write error, so a sink that returns
// false ends the transfer as failed.
size_t OnBody(char *data, size_t size, size_t count, void *context)
{
    const auto &sink = *static_cast<SinkContext *>(context)->sink;
    const size_t bytes = size * count;
    return sink(std::string_view(data, bytes)) ? bytes : 0;
}

const char *UserAgent() { return "Pivrel/" PIVREL_VERSION; }
} // namespace

// A limit of zero is raised to one, since TakeSlot would otherwise wait forever.
HttpRequests::HttpRequests(unsigned maxRunning, std::chrono::seconds replyLimit)
    : maxRunning_(maxRunning == 0 ? 1 : maxRunning), replyLimit_(replyLimit)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

HttpRequests::~HttpRequests()
{
    Abort();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return running_ == 0; });
    }
    curl_global_cleanup();
}

void HttpRequests::Abort()
{
    {
        std::lock_guard lock(mutex_);
        aborting_ = true;
    }
    changed_.notify_all();
}

bool HttpRequests::TakeSlot()
{
    std::unique_lock lock(mutex_);
    // Both ReleaseSlot and Abort wake this wait; aborting_ is checked first, so waiters leave
    // instead of taking a freed slot.
    changed_.wait(lock, [this] { return aborting_ || running_ < maxRunning_; });
    if (aborting_)
        return false;
    ++running_;
    return true;
}

void HttpRequests::ReleaseSlot()
{
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    changed_.notify_all();
}

int HttpRequests::OnProgress(void *self, std::int64_t, std::int64_t, std::int64_t, std::int64_t)
{
    static_assert(std::is_same_v<curl_off_t, std::int64_t>);
    // A non-zero return makes libcurl abort the transfer, and Transfer then reports curl's error
    // text.
    return static_cast<HttpRequests *>(self)->aborting_.load() ? 1 : 0;
}

HttpReply HttpRequests::Perform(const HttpRequest &request, const HttpBodySink &sink)
{
    if (!TakeSlot())
        return {false, 0, "request pool closed"};
    HttpReply reply = Transfer(request, sink);
    ReleaseSlot();
    return reply;
}

HttpReply HttpRequests::Transfer(const HttpRequest &request, const HttpBodySink &sink)
{
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        return {false, 0, "no transfer handle"};
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const std::string &header : request.Headers)
        headers.reset(curl_slist_append(headers.release(), header.c_str()));
    // No "Expect: 100-continue" round trip before a body.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));

    SinkContext context{&sink};
    // replyLimit_ counts seconds, the unit both timeout options take, so 60 seconds passes as 60L.
    const long limit = static_cast<long>(replyLimit_.count());
    CURL *e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The first request may use http or https, but redirects may lead only to https, at most five
    // hops.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // every encoding this libcurl decodes
    curl_easy_setopt(e, CURLOPT_USERAGENT, UserAgent());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, limit);
    // With a floor of 4096 bytes a second over 60 seconds, libcurl fails a transfer whose average
    // stays below 4096 for a whole minute, however long it has already run.
    if (request.Floor) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.Floor->BytesPerSecond));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.Floor->Window.count()));
    } else {
        // A service that drips its reply never stalls, so the whole request has the limit as well.
        curl_easy_setopt(e, CURLOPT_TIMEOUT, limit);
    }
    // Progress must be switched on for OnProgress to be called; without it Abort could not stop a
    // running transfer.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpRequests::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &context);
    if (request.Method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        // libcurl does not copy POSTFIELDS, so the body must live until curl_easy_perform returns,
        // which holds because Perform blocks.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.Body.data());
    }

    const CURLcode result = curl_easy_perform(e);
    if (result != CURLE_OK)
        return {false, 0, curl_easy_strerror(result)};
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    return {true, static_cast<int>(status), {}};
}

} // namespace pivrel
