#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace pivrel {

// 127.0.0.1:port, the only address the client's sockets use.
inline sockaddr_in LoopbackAddress(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace pivrel
