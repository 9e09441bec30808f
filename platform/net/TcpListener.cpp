/*
 * Listen opens a non-blocking socket on 127.0.0.1. Accept pulls connections with accept4 and keeps
 * only those whose far end PeerOwner reports as this effective user's, closing the others and
 * polling again until the deadline.
 */
#include "platform/net/TcpListener.h"

#include "platform/net/LoopbackAddress.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace pivrel {

TcpListener::TcpListener(std::shared_ptr<const PeerOwner> owners) : owners_(std::move(owners)) {}

TcpListener::~TcpListener() { Close(); }

bool TcpListener::Listen(std::uint16_t port)
{
    Close();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Connections of the last session may linger in TIME_WAIT on this port.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = LoopbackAddress(port);
    // The kernel cuts the backlog to its own maximum (net.core.somaxconn).
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || listen(fd, INT_MAX) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

std::uint16_t TcpListener::LocalPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void TcpListener::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

std::shared_ptr<TcpConnection> TcpListener::Accept(int timeoutMs)
{
    if (fd_ < 0)
        return nullptr;
    using Clock = std::chrono::steady_clock;
    // A negative time-out counts as 0: with timeoutMs -5 the deadline is now, one accept4 is
    // tried, and then left is at most 0, so the result is null unless a connection was already
    // queued.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // When the owner cannot be found, nullopt never equals geteuid, so such a connection is
        // closed too.
        if (fd >= 0 && owners_->OwnerOf(fd) == ::geteuid())
            return TcpConnection::Adopt(fd);
        if (fd >= 0)
            close(fd); // another user's: never fed to the session, and the real peer may still come
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return nullptr;
        // Rounding up keeps a remainder of 0.4 ms as 1 ms of polling, where rounding down would
        // give 0 and end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return nullptr;
        pollfd waiting = {fd_, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return nullptr;
    }
}

} // namespace pivrel
