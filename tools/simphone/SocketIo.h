#pragma once
// Blocking socket helpers on loopback TCP and socket pairs. No exceptions: failures are results.

#include "tools/simphone/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pivrel::simphone {

// Connects to host:port (an IPv4 loopback address); invalid on failure.
UniqueFd connectTcp(const std::string &host, uint16_t port);

// Listens on host:port (port 0 picks one); invalid on failure.
UniqueFd listenTcp(const std::string &host, uint16_t port, int backlog = 16);

// A local stream socket in the abstract namespace (Linux), for the forward tunnel's stand-in.
UniqueFd listenAbstract(const std::string &name, int backlog = 16);
UniqueFd connectAbstract(const std::string &name);

// The port a bound socket listens on, 0 on failure.
uint16_t localPort(int fd);

// Waits up to `timeout` for a connection; invalid on time-out or failure.
UniqueFd acceptWithin(int listenFd, std::chrono::milliseconds timeout);

// A connected pair of stream sockets, both close-on-exec.
bool makeSocketPair(UniqueFd &a, UniqueFd &b);

// Writes every byte (SIGPIPE never raised); false when the peer is gone.
bool writeAll(int fd, const void *data, size_t size);

// Reads up to `size` bytes; 0 at the end of the stream, -1 on failure.
long readSome(int fd, void *data, size_t size);

// Reads exactly `size` bytes; false at the end of the stream or on failure.
bool readExact(int fd, void *data, size_t size);

// Waits until fd is readable or `timeout` passes; true when readable (or hung up).
bool waitReadable(int fd, std::chrono::milliseconds timeout);

} // namespace pivrel::simphone
