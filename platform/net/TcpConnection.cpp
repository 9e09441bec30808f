/*
 * Blocking connect, read and write calls built on a non-blocking loopback socket: each call tries
 * the system call first and, on EAGAIN or EINPROGRESS, waits in WaitFor, which polls the socket
 * together with an eventfd. Close sets the atomic flag, makes the eventfd readable and shuts the
 * socket down, so every waiting thread wakes and reports failure. The descriptors themselves stay
 * open until the destructor runs. Create and TcpListener::Accept both build their connections
 * through Adopt.
 */
#include "platform/net/TcpConnection.h"

#include "platform/net/LoopbackAddress.h"

#include <cerrno>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pivrel {

std::shared_ptr<TcpConnection> TcpConnection::Create()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    return Adopt(fd);
}

std::shared_ptr<TcpConnection> TcpConnection::Adopt(int socketFd)
{
    // If the eventfd cannot be made, the socket handed in is closed here, so a caller getting null
    // has nothing left to release.
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        close(socketFd);
        return nullptr;
    }
    const int on = 1;
    // A failure here is not fatal: the connection still works, only with Nagle's delay on small
    // writes.
    setsockopt(socketFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::shared_ptr<TcpConnection>(new TcpConnection(socketFd, wakeFd));
}

TcpConnection::TcpConnection(int socketFd, int wakeFd) : fd_(socketFd), wakeFd_(wakeFd) {}

TcpConnection::~TcpConnection()
{
    close(fd_);
    close(wakeFd_);
}

bool TcpConnection::WaitFor(short events)
{
    pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        if (closed_.load())
            return false;
        // No time-out here; only socket readiness or Close ends the wait, and EINTR simply polls
        // again.
        const int r = poll(fds, 2, -1);
        if (r < 0 && errno != EINTR)
            return false;
        // The eventfd is never read, so once Close has written to it, this and every later poll
        // return at once.
        if (fds[1].revents != 0)
            return false;
        // Errors and hang-ups also end the wait: the next call on the socket reports them.
        if (r > 0 && fds[0].revents != 0)
            return true;
    }
}

bool TcpConnection::Connect(std::uint16_t port)
{
    if (closed_.load())
        return false;
    const sockaddr_in address = LoopbackAddress(port);
    if (connect(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return true;
    // After EINTR the connect goes on in the background, so it is waited for just like
    // EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    if (!WaitFor(POLLOUT))
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    // Once the socket is writable, SO_ERROR holds the outcome of the connect, for example
    // ECONNREFUSED when nothing listens on the port.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return false;
    return error == 0 && !closed_.load();
}

std::ptrdiff_t TcpConnection::ReadSome(std::span<std::uint8_t> buffer)
{
    if (buffer.empty())
        return -1;
    for (;;) {
        if (closed_.load())
            return -1;
        const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
        if (n > 0)
            return n;
        if (n == 0) // after our own shutdown the socket reads as ended too
            return closed_.load() ? -1 : 0;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        if (!WaitFor(POLLIN))
            return -1;
    }
}

ReadStatus TcpConnection::ReadExact(std::span<std::uint8_t> buffer)
{
    while (!buffer.empty()) {
        const std::ptrdiff_t n = ReadSome(buffer);
        if (n == 0)
            return ReadStatus::EndOfStream;
        if (n < 0)
            return ReadStatus::Failed;
        buffer = buffer.subspan(static_cast<std::size_t>(n));
    }
    return ReadStatus::Ok;
}

bool TcpConnection::WriteAll(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        if (closed_.load())
            return false;
        const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        if (!WaitFor(POLLOUT))
            return false;
    }
    return true;
}

void TcpConnection::Close()
{
    // The exchange lets only the first Close write to the eventfd and shut the socket down; later
    // calls return at once.
    if (closed_.exchange(true))
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    shutdown(fd_, SHUT_RDWR);
}

} // namespace pivrel
