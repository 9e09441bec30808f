/*
 * Runs one thread that polls the command FIFO and a wake pipe, splits what arrives into lines and
 * hands each parsed line to the handler. Stop writes a byte to the wake pipe and then joins the
 * thread.
 */
#include "tools/simphone/CommandReader.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

namespace pivrel::simphone {

namespace {
constexpr size_t kMaxLine = 1 << 20;
}

CommandReader::~CommandReader() { Stop(); }

bool CommandReader::Start(const std::string &path, Handler handler, std::string &error)
{
    // An existing FIFO at the path is reused.
    if (::mkfifo(path.c_str(), 0600) < 0 && errno != EEXIST) {
        error = "cannot create " + path;
        return false;
    }
    // Read-write keeps the pipe open between writers, so a writer closing never ends the reader.
    fifo_ = UniqueFd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    int wake[2];
    if (!fifo_.Valid() || ::pipe2(wake, O_CLOEXEC) < 0) {
        error = "cannot open " + path;
        return false;
    }
    wakeRead_ = UniqueFd(wake[0]);
    wakeWrite_ = UniqueFd(wake[1]);
    handler_ = std::move(handler);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void CommandReader::Stop()
{
    // Covers a Start that failed or never ran, and a second Stop.
    if (!thread_.joinable())
        return;
    const char byte = 0;
    [[maybe_unused]] auto n = ::write(wakeWrite_.Get(), &byte, 1);
    thread_.join();
}

void CommandReader::Run()
{
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{fifo_.Get(), POLLIN, 0}, {wakeRead_.Get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake pipe ends the thread, even if commands are still unread in the
        // FIFO.
        if (fds[1].revents)
            return;
        char buffer[4096];
        const ssize_t n = ::read(fifo_.Get(), buffer, sizeof buffer);
        // The descriptor is non-blocking, so a wake-up with nothing to read gives -1 and the loop
        // just polls again.
        if (n <= 0)
            continue;
        pending.append(buffer, static_cast<size_t>(n));
        // A writer that never ends its line cannot make the reader grow without bound.
        if (pending.size() > kMaxLine && pending.find('\n') == std::string::npos) {
            handler_(nlohmann::json{{"bad_command", pending.substr(0, 80)}});
            pending.clear();
        }
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            // Blank or whitespace-only lines are dropped without a report.
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            // With exceptions disabled, malformed JSON gives a discarded value instead of
            // throwing.
            auto command = nlohmann::json::parse(line, nullptr, false);
            if (command.is_discarded() || !command.is_object())
                command = nlohmann::json{{"bad_command", line}};
            handler_(command);
        }
    }
}

} // namespace pivrel::simphone
