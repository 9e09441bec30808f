#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivrel {

// The slowest a long transfer may go: it fails once fewer than BytesPerSecond
// arrive on average over Window.
struct SpeedFloor {
    std::uint32_t BytesPerSecond = 0;
    std::chrono::seconds Window{0};
};

struct HttpRequest {
    std::string Method = "GET"; // "GET" or "POST"
    std::string Url;
    std::vector<std::string> Headers; // "Name: value"
    std::string Body;                 // sent with POST
    // Set for a download of a size no fixed time fits (its sink caps the size):
    // the pool's limit then bounds connecting only, and the floor the rest.
    std::optional<SpeedFloor> Floor;
};

struct HttpReply {
    bool Completed = false; // a reply arrived whole; otherwise Status is 0 and Error says why
    int Status = 0;
    std::string Error;
};

// Receives the reply body, decoded, piece by piece as it arrives (on the
// calling thread); returning false ends the request as failed.
using HttpBodySink = std::function<bool(std::string_view)>;

// A pool of web requests: any thread may call Perform, which blocks that
// thread until its request ends; at most maxRunning requests are on the
// network at once, the others wait until one of them ends. Compressed
// replies are decoded, TLS peers are verified, redirects are followed to
// https only. A request ends as failed when it lasts longer than replyLimit
// in all, connecting and the reply included, unless it has a speed floor.
class HttpRequests {
public:
    HttpRequests(unsigned maxRunning, std::chrono::seconds replyLimit);
    // Aborts the requests still running and waits until their callers have
    // been answered.
    ~HttpRequests();
    HttpRequests(const HttpRequests &) = delete;
    HttpRequests &operator=(const HttpRequests &) = delete;

    HttpReply Perform(const HttpRequest &request, const HttpBodySink &sink);

    // Ends the running requests as failed and refuses new ones.
    void Abort();

private:
    bool TakeSlot();
    void ReleaseSlot();
    HttpReply Transfer(const HttpRequest &request, const HttpBodySink &sink);
    static int OnProgress(void *self, std::int64_t, std::int64_t, std::int64_t, std::int64_t);

    const unsigned maxRunning_;
    const std::chrono::seconds replyLimit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned running_ = 0;              // guarded by mutex_
    std::atomic<bool> aborting_{false}; // written under mutex_, read by transfers without it
};

} // namespace pivrel
