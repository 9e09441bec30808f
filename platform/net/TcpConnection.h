#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace pivrel {

enum class ReadStatus {
    Ok,          // every byte asked for has arrived
    EndOfStream, // the peer closed the connection first
    Failed,      // a socket error, or Close() was called
};

// One TCP connection to or from 127.0.0.1.
//
// Threads: at most one thread reads and one thread writes at a time; Close() may be
// called from any thread at any moment, also while a read, write or connect blocks.
// Close() wakes all of them at once (they report failure) but does not release the
// descriptor: it is closed when the last shared_ptr holder lets go. So a thread that
// may still use the connection keeps its own copy of the pointer, and the owner just
// calls Close() and drops its field.
//
// The descriptor is close-on-exec, writes never raise SIGPIPE, and small writes go
// out at once (no Nagle delay: control messages are latency-bound).
class TcpConnection {
public:
    // A socket not yet connected, so that another thread can Close() it while it connects.
    // Null when the system has no socket to give.
    static std::shared_ptr<TcpConnection> Create();

    ~TcpConnection();
    TcpConnection(const TcpConnection &) = delete;
    TcpConnection &operator=(const TcpConnection &) = delete;

    // Connects to 127.0.0.1:port, waiting without time-out until the peer answers.
    // False when refused, failed, or Close() was called.
    bool Connect(std::uint16_t port);

    // Blocks until buffer is full. An empty buffer gives Ok at once.
    ReadStatus ReadExact(std::span<std::uint8_t> buffer);
    // Blocks until at least one byte arrives: the number of bytes read (at most
    // buffer.size(), which must not be 0), 0 when the peer closed the connection,
    // -1 on failure or after Close().
    std::ptrdiff_t ReadSome(std::span<std::uint8_t> buffer);
    // Blocks until every byte is handed to the system; false on failure or after Close().
    bool WriteAll(std::span<const std::uint8_t> bytes);

    // Ends the connection (both directions) and every call blocked on it. Idempotent.
    void Close();
    bool IsClosed() const { return closed_.load(); }

private:
    friend class TcpListener;
    // Takes ownership of a non-blocking, close-on-exec socket.
    static std::shared_ptr<TcpConnection> Adopt(int socketFd);
    TcpConnection(int socketFd, int wakeFd);

    // Waits until the socket has `events` or Close() was called; false for the latter.
    bool WaitFor(short events);

    const int fd_;
    const int wakeFd_; // eventfd, readable once Close() was called
    std::atomic<bool> closed_{false};
};

} // namespace pivrel
