#pragma once

#include "platform/net/TcpConnection.h"

#include <cstdint>
#include <memory>

namespace pivrel {

// A listening TCP socket on 127.0.0.1. Used by one thread at a time.
// The descriptor is close-on-exec, so child processes (adb's server) never hold the port.
class TTcpListener {
public:
    TTcpListener() = default;
    ~TTcpListener();
    TTcpListener(const TTcpListener &) = delete;
    TTcpListener &operator=(const TTcpListener &) = delete;

    // Listens on 127.0.0.1:port (0 lets the system pick) with the largest backlog the
    // system allows. A listener that is already listening is closed first. False when
    // the port cannot be had.
    bool Listen(std::uint16_t port);
    bool IsListening() const { return fd_ >= 0; }
    // The port listened on; 0 when not listening.
    std::uint16_t LocalPort() const;
    void Close();

    // Waits at most timeoutMs for a connection. Null on time-out, on an error, or when
    // not listening.
    std::shared_ptr<TTcpConnection> Accept(int timeoutMs);

private:
    int fd_ = -1;
};

} // namespace pivrel
