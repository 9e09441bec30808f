/*
 * Owns a pipe for a child's output: the write end goes to the child and the parent closes its own
 * copy, then the parent drains the non-blocking read end by asking how many bytes wait and reading
 * no more than that.
 */
#include "OutputPipe.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace pivrel {

OutputPipe::OutputPipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    readFd_ = ends[0];
    writeFd_ = ends[1];
    // Only the read end becomes non-blocking; the child's writes still block when the pipe is
    // full.
    fcntl(readFd_, F_SETFL, fcntl(readFd_, F_GETFL) | O_NONBLOCK);
}

OutputPipe::~OutputPipe()
{
    CloseWriteEnd();
    if (readFd_ >= 0)
        close(readFd_);
}

void OutputPipe::CloseWriteEnd()
{
    if (writeFd_ >= 0)
        close(writeFd_);
    writeFd_ = -1;
}

void OutputPipe::ReadAvailable(std::string &buffer, std::size_t maxChunk, std::size_t maxTotal)
{
    if (readFd_ < 0 || maxChunk == 0 || maxTotal == 0)
        return;
    int held = 0;
    // FIONREAD bounds the reads, so no read waits for bytes not yet written. Example: 10000 held,
    // maxTotal 4096 and maxChunk 1024 read four chunks of 1024.
    if (ioctl(readFd_, FIONREAD, &held) != 0 || held <= 0)
        return;
    auto left = std::min(static_cast<std::size_t>(held), maxTotal);
    std::vector<char> chunk(std::min(left, maxChunk));
    while (left > 0) {
        const ssize_t got = read(readFd_, chunk.data(), std::min(left, chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        buffer.append(chunk.data(), static_cast<std::size_t>(got));
        left -= static_cast<std::size_t>(got);
    }
}

} // namespace pivrel
