/*
 * Serves test HTTP requests on a loopback port the kernel picks. The constructor binds and
 * listens, then runs AcceptLoop on its own thread; each accepted socket gets a thread running
 * Serve, which reads one request, asks the handler, then answers it or holds it open, and closes
 * it. The wake pipe is the single stop signal: the destructor writes one byte that nobody reads,
 * so every poll on the pipe's read end sees it ready from then on. That covers the acceptor and
 * every held connection. Connection threads live in a vector under the mutex and are joined when
 * the server is destroyed.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace pivrel::test {

namespace {
sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Reads back the port the kernel actually assigned, which is needed after binding to port 0.
std::uint16_t PortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

bool ReadRequest(int fd, TestRequest &request)
{
    std::string data;
    char buffer[4096];
    std::size_t headerEnd;
    // Keeps reading until the blank line that ends the headers; a closed or failed socket before
    // then gives false.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t lineEnd = data.find("\r\n");
    const std::string line = data.substr(0, lineEnd);
    const std::size_t space = line.find(' ');
    request.method = line.substr(0, space);
    // Example: "GET /a?b HTTP/1.1" gives method "GET" and target "/a?b", the text between the
    // first two spaces.
    request.target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    for (std::size_t at = lineEnd + 2; at < headerEnd;) {
        const std::size_t end = data.find("\r\n", at);
        const std::string header = data.substr(at, end - at);
        const std::size_t colon = header.find(':');
        std::string name = header.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // Header names are lower-cased so lookups ignore case, and leading spaces are dropped from
        // values; a repeated header keeps its last value.
        request.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
        at = end + 2;
    }
    request.body = data.substr(headerEnd + 4);
    const auto length = request.headers.find("content-length");
    // Without Content-Length the body is whatever came after the headers; with it, reading
    // continues until at least that many bytes are in.
    const std::size_t wanted = length == request.headers.end() ? 0 : std::stoul(length->second);
    while (request.body.size() < wanted) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.body.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

void SendAll(int fd, const std::string &bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE, which
        // would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return; // the client gave up
        sent += static_cast<std::size_t>(n);
    }
}
} // namespace

LocalHttpServer::LocalHttpServer(Handler handler) : handler_(std::move(handler))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::pipe2(wakePipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("test server cannot listen");
    port_ = PortOf(listener_);
    // The thread starts only after the socket and the pipe are ready, because AcceptLoop polls
    // both.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    (void)!::write(wakePipe_[1], "x", 1);
    // The acceptor is joined before the vector is taken, so no connection thread can be added
    // after the swap. The joins below wait for each handler, so a blocking handler must be able to
    // return.
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (std::thread &connection : connections)
        connection.join();
    ::close(listener_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

std::string LocalHttpServer::Url(const std::string &target) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + target;
}

std::uint16_t LocalHttpServer::ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const std::uint16_t port = PortOf(fd);
    ::close(fd); // bound but never listening: connections are refused
    return port;
}

void LocalHttpServer::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The pipe is checked before accepting, so shutdown wins even if a connection is pending.
        if (fds[1].revents)
            return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LocalHttpServer::HoldUntilClosed(int fd)
{
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Data the client sends is read and dropped; only end of stream, an error, or shutdown
        // ends the hold.
        if (fds[1].revents || ::recv(fd, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

void LocalHttpServer::Serve(int fd)
{
    TestRequest request;
    if (!ReadRequest(fd, request)) {
        ::close(fd);
        return;
    }
    // Only requests read in full are counted; connections dropped before the headers end are not.
    ++requests_;
    const TestResponse response = handler_(request);
    if (response.silent)
        HoldUntilClosed(fd);
    else
        Answer(fd, response);
    ::close(fd);
    // Runs after the socket is closed, so a test timing the wait sees the moment the client's
    // connection ended.
    if (response.ended)
        response.ended();
}

void LocalHttpServer::Answer(int fd, const TestResponse &response)
{
    // The reason phrase is always "Status". Content-Length comes from the body, and extra headers
    // are appended after these, so they add to them rather than replace them.
    std::string head = "HTTP/1.1 " + std::to_string(response.status) +
                       " Status\r\nContent-Length: " + std::to_string(response.body.size()) +
                       "\r\nConnection: close\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // With a drip, the headers go out at once and each body byte follows after a pause; for
    // example, 100 bytes at 500 ms take 50 s.
    if (response.drip.count() == 0) {
        SendAll(fd, head + "\r\n" + response.body);
        return;
    }
    SendAll(fd, head + "\r\n");
    for (const char byte : response.body) {
        std::this_thread::sleep_for(response.drip);
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1)
            return; // the client gave up
    }
}

} // namespace pivrel::test
