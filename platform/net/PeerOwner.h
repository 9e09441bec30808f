#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>

namespace pivrel {

// Tells which user owns the socket at the far end of a connected loopback TCP
// connection. A port on 127.0.0.1 is open to every local user; the listener
// keeps only the connections of this user (adb's server runs as the user).
class PeerOwner {
public:
    virtual ~PeerOwner() = default;
    // The owner of the socket connected to fd; nullopt when it cannot be found
    // (the peer has gone, say). Any thread.
    virtual std::optional<uid_t> OwnerOf(int fd) const = 0;
};

// The kernel's answer, from its table of TCP sockets.
std::shared_ptr<const PeerOwner> SystemPeerOwner();

} // namespace pivrel
