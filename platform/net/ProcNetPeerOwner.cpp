// The owner of a loopback peer, looked up in /proc/net/tcp and /proc/net/tcp6:
// the peer's socket is the one whose local address is our connection's remote
// one and whose remote address is our local one.
#include "platform/net/PeerOwner.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace pivrel {

namespace {

// An IPv4 address and port as the kernel's table prints them: the address's
// 32 bits as they lie in memory, then the port, in upper-case hexadecimal.
std::string TableAddress(const sockaddr_in &address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X:%04X", address.sin_addr.s_addr, ntohs(address.sin_port));
    return text;
}

// Scans one table for the live socket at local -> remote: uid is its eighth
// column, the inode its tenth. A socket its owner has closed lingers in the
// table (FIN_WAIT2, say) with inode 0 and uid 0, whoever owned it: only a socket
// that a process still holds (an inode) tells its owner, whether or not it has
// already ended its side of the connection.
std::optional<uid_t> FindOwner(const char *table, const std::string &local, const std::string &remote)
{
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the column titles
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, localField, remoteField, state, queues, timer, retransmits, timeout;
        long long uid = -1;
        unsigned long long inode = 0;
        if (!(fields >> slot >> localField >> remoteField >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;
        if (localField == local && remoteField == remote && inode != 0 && uid >= 0)
            return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

class ProcNetPeerOwner final : public PeerOwner {
public:
    std::optional<uid_t> OwnerOf(int fd) const override
    {
        sockaddr_in ours{}, theirs{};
        socklen_t oursLength = sizeof ours, theirsLength = sizeof theirs;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&ours), &oursLength) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr *>(&theirs), &theirsLength) != 0 ||
            ours.sin_family != AF_INET || theirs.sin_family != AF_INET)
            return std::nullopt;
        const std::string local = TableAddress(theirs), remote = TableAddress(ours);
        if (const auto owner = FindOwner("/proc/net/tcp", local, remote))
            return owner;
        // A peer with an IPv6 socket reaches 127.0.0.1 as ::ffff:127.0.0.1.
        const std::string mapped = "0000000000000000FFFF0000";
        return FindOwner("/proc/net/tcp6", mapped + local, mapped + remote);
    }
};

} // namespace

std::shared_ptr<const PeerOwner> SystemPeerOwner()
{
    static const auto owner = std::make_shared<const ProcNetPeerOwner>();
    return owner;
}

} // namespace pivrel
