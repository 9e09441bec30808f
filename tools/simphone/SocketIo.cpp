/*
 * Blocking socket helpers that report failure as an invalid UniqueFd, false, 0 or -1 instead of
 * throwing. TCP endpoints must be IPv4 loopback addresses, checked by FillAddress inside
 * TcpSocket, and every connected or accepted TCP socket gets TCP_NODELAY. Abstract-namespace Unix
 * sockets and socket pairs give local streams. The read and write loops retry on EINTR, and
 * ReadExact is built on ReadSome. AcceptWithin polls with WaitReadable before accept4, so it never
 * waits past its timeout for a connection.
 */
#include "tools/simphone/SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pivrel::simphone {

namespace {

bool FillAddress(const std::string &host, uint16_t port, sockaddr_in &addr)
{
    addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only loopback: the simulated phone never reaches a real network.
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        return false;
    return (ntohl(addr.sin_addr.s_addr) >> 24) == 127;
}

void SetNoDelay(int fd)
{
    // Turns off Nagle's delay so small frames go out at once; a failing setsockopt is ignored.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A TCP socket for host:port, or invalid when host is not a loopback address.
UniqueFd TcpSocket(const std::string &host, uint16_t port, sockaddr_in &addr)
{
    if (!FillAddress(host, port, addr))
        return UniqueFd();
    return UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

} // namespace

UniqueFd ConnectTcp(const std::string &host, uint16_t port)
{
    sockaddr_in addr;
    UniqueFd fd = TcpSocket(host, port, addr);
    if (!fd.Valid())
        return UniqueFd();
    int r;
    do {
        r = ::connect(fd.Get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return UniqueFd();
    SetNoDelay(fd.Get());
    return fd;
}

UniqueFd ListenTcp(const std::string &host, uint16_t port, int backlog)
{
    sockaddr_in addr;
    UniqueFd fd = TcpSocket(host, port, addr);
    if (!fd.Valid())
        return UniqueFd();
    // SO_REUSEADDR lets a restarted listener bind a port that still has connections in TIME_WAIT;
    // its result is not checked.
    int one = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0)
        return UniqueFd();
    if (::listen(fd.Get(), backlog) < 0)
        return UniqueFd();
    return fd;
}

namespace {

socklen_t AbstractAddress(const std::string &name, sockaddr_un &addr)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    // One byte of sun_path goes to the leading zero, so the name is cut to the remaining size.
    const size_t length = std::min(name.size(), sizeof addr.sun_path - 1);
    std::memcpy(addr.sun_path + 1, name.data(), length); // leading zero byte: abstract
    // The length counts only the bytes used, because an abstract name is not zero-terminated and
    // any extra bytes would become part of it; "ab" gives offsetof + 1 + 2.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

} // namespace

UniqueFd ListenAbstract(const std::string &name, int backlog)
{
    sockaddr_un addr;
    const socklen_t length = AbstractAddress(name, addr);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid() || ::bind(fd.Get(), reinterpret_cast<sockaddr *>(&addr), length) < 0 ||
        ::listen(fd.Get(), backlog) < 0)
        return UniqueFd();
    return fd;
}

UniqueFd ConnectAbstract(const std::string &name)
{
    sockaddr_un addr;
    const socklen_t length = AbstractAddress(name, addr);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid() || ::connect(fd.Get(), reinterpret_cast<sockaddr *>(&addr), length) < 0)
        return UniqueFd();
    return fd;
}

uint16_t LocalPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) < 0)
        return 0;
    // Converted to host order; after ListenTcp with port 0 this reports the port the kernel
    // picked.
    return ntohs(addr.sin_port);
}

UniqueFd AcceptWithin(int listenFd, std::chrono::milliseconds timeout)
{
    // A readable listening socket has a pending connection, so accept4 below does not block in the
    // normal case.
    if (!WaitReadable(listenFd, timeout))
        return UniqueFd();
    UniqueFd fd(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
    if (fd.Valid())
        SetNoDelay(fd.Get());
    return fd;
}

bool MakeSocketPair(UniqueFd &a, UniqueFd &b)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) < 0)
        return false;
    a = UniqueFd(fds[0]);
    b = UniqueFd(fds[1]);
    return true;
}

bool WriteAll(int fd, const void *data, size_t size)
{
    auto *p = static_cast<const char *>(data);
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer fail with EPIPE rather than raising SIGPIPE.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte send is treated as failure so the loop cannot spin forever.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

long ReadSome(int fd, void *data, size_t size)
{
    for (;;) {
        ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -1 : static_cast<long>(n);
    }
}

bool ReadExact(int fd, void *data, size_t size)
{
    auto *p = static_cast<char *>(data);
    while (size > 0) {
        long n = ReadSome(fd, p, size);
        // The end of the stream before all bytes arrive counts as failure; bytes already read stay
        // in the buffer.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WaitReadable(int fd, std::chrono::milliseconds timeout)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        // A negative timeout makes poll wait without limit.
        r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (r < 0 && errno == EINTR);
    // Positive also when only POLLHUP or POLLERR is set, since poll reports those even though only
    // POLLIN was asked for.
    return r > 0;
}

} // namespace pivrel::simphone
