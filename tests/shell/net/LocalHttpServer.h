#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pivrel::test {

struct TestRequest {
    std::string method, target, body;
    std::map<std::string, std::string> headers; // names in lower case
};

struct TestResponse {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the body goes out one byte at a time this far apart, as a slow service sends it.
    std::chrono::milliseconds drip{0};
    // When set, nothing is sent: the connection is held, as a service that hangs holds it,
    // until the client closes it or the server ends.
    bool silent = false;
    // When set, called once the connection has ended (a test times how long a client waited).
    std::function<void()> ended;
};

// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread per connection,
// one request per connection, answered by the handler (which may block; each
// connection runs on its own thread) and closed.
class LocalHttpServer {
public:
    using Handler = std::function<TestResponse(const TestRequest &)>;

    explicit LocalHttpServer(Handler handler);
    // Stops accepting and waits for the connections' handlers to return.
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    std::string Url(const std::string &target) const;
    int RequestCount() const { return requests_.load(); }

    // A loopback port on which nothing listens.
    static std::uint16_t ClosedPort();

private:
    void AcceptLoop();
    void Serve(int fd);
    void Answer(int fd, const TestResponse &response);
    void HoldUntilClosed(int fd);

    Handler handler_;
    int listener_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_; // guarded by mutex_
};

} // namespace pivrel::test
