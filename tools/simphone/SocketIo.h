#pragma once
// Blocking socket helpers on loopback TCP and socket pairs. No exceptions: failures are results.

#include "platform/files/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pivrel::simphone {

// Connects to host:port (an IPv4 loopback address); invalid on failure.
UniqueFd ConnectTcp(const std::string &host, uint16_t port);

// Listens on host:port (port 0 picks one); invalid on failure.
UniqueFd ListenTcp(const std::string &host, uint16_t port, int backlog = 16);

// A local stream socket in the abstract namespace (Linux), for the forward tunnel's stand-in.
UniqueFd ListenAbstract(const std::string &name, int backlog = 16);
UniqueFd ConnectAbstract(const std::string &name);

// The port a bound socket listens on, 0 on failure.
uint16_t LocalPort(int fd);

// Waits up to `timeout` for a connection; invalid on time-out or failure.
UniqueFd AcceptWithin(int listenFd, std::chrono::milliseconds timeout);

// A connected pair of stream sockets, both close-on-exec.
bool MakeSocketPair(UniqueFd &a, UniqueFd &b);

// Writes every byte (SIGPIPE never raised); false when the peer is gone.
bool WriteAll(int fd, const void *data, size_t size);

// Reads up to `size` bytes; 0 at the end of the stream, -1 on failure.
long ReadSome(int fd, void *data, size_t size);

// Reads exactly `size` bytes; false at the end of the stream or on failure.
bool ReadExact(int fd, void *data, size_t size);

// Waits until fd is readable or `timeout` passes; true when readable (or hung up).
bool WaitReadable(int fd, std::chrono::milliseconds timeout);

} // namespace pivrel::simphone
