/*
 * Delivers one JSON command line to a named pipe, retrying the open through the caller's waitUntil
 * until a reader has the pipe open, then writing once and closing.
 */
#include "tests/fakes/PhoneCommandPipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace pivrel::test {

bool WritePhoneCommand(const std::string &pipe, const nlohmann::json &command,
                       const std::function<bool(const std::function<bool()> &)> &waitUntil)
{
    int fd = -1;
    // A non-blocking open for writing fails on a FIFO with no reader, so each retry asks whether
    // the reader is there yet. The fd, not waitUntil's result, decides.
    waitUntil([&] { return (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
    if (fd < 0)
        return false;
    const std::string line = command.dump() + "\n";
    // Success means the whole line went out in one write.
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return written;
}

} // namespace pivrel::test
