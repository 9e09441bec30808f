#pragma once

#include "platform/net/PeerOwner.h"
#include "platform/net/TcpConnection.h"

#include <cstdint>
#include <memory>

namespace pivrel {

// A listening TCP socket on 127.0.0.1. Used by one thread at a time.
// The descriptor is close-on-exec, so child processes (adb's server) never hold the port.
// Any local user can connect to the port: only connections whose far end
// belongs to this process's user are accepted, others are closed at once.
class TcpListener {
public:
    explicit TcpListener(std::shared_ptr<const PeerOwner> owners = SystemPeerOwner());
    ~TcpListener();
    TcpListener(const TcpListener &) = delete;
    TcpListener &operator=(const TcpListener &) = delete;

    // Listens on 127.0.0.1:port (0 lets the system pick) with the largest backlog the
    // system allows. A listener that is already listening is closed first. False when
    // the port cannot be had.
    bool Listen(std::uint16_t port);
    bool IsListening() const { return fd_ >= 0; }
    // The port listened on; 0 when not listening.
    std::uint16_t LocalPort() const;
    void Close();

    // Waits at most timeoutMs for a connection of this user; another user's
    // connections are closed and the wait goes on. Null on time-out, on an
    // error, or when not listening.
    std::shared_ptr<TcpConnection> Accept(int timeoutMs);

private:
    std::shared_ptr<const PeerOwner> owners_;
    int fd_ = -1;
};

} // namespace pivrel
