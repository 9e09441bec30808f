// What a later client sends the running one over the single-instance socket:
// any bytes, cut anywhere, then the end of the connection. The running client
// answers a whole message number and drops the rest.
#include "fuzz/FuzzCheck.h"
#include "platform/instance/InstanceGuard.h"

#include <QCoreApplication>

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pivrel;

namespace {
// Set up once in LLVMFuzzerInitialize and shared by every run: the temporary runtime folder, the
// Qt application whose events are pumped by hand, and the guard whose socket each run connects to.
std::filesystem::path g_runtime;
std::unique_ptr<QCoreApplication> g_app;
std::unique_ptr<InstanceGuard> g_guard;

// Gives each message number its own answer, which the run works out again to check the reply. For
// example, message 0 is answered 0x5A5A5A5A.
std::intptr_t Answer(std::uint32_t msg) { return static_cast<std::intptr_t>(msg ^ 0x5A5A5A5Au); }

// Destroys the guard before the application, then removes the folder. It is registered with atexit
// so that it runs when the fuzzer exits.
void TearDown()
{
    g_guard.reset();
    g_app.reset();
    std::filesystem::remove_all(g_runtime);
}

int Connect()
{
    // The copy into sun_path leaves the last byte alone, so the zeroed address always ends the
    // path with a zero byte.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, g_guard->Path().c_str(), sizeof(address.sun_path) - 1);
    // The && short-circuits, so connect is never tried on a descriptor that failed to open.
    fuzz::Require(fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0,
                  "the running client takes connections");
    return fd;
}

// Runs the running client's side until it has closed the connection; what it answered.
std::string AnswerOf(int fd)
{
    std::string answer;
    // Polls in 1 ms steps so that Qt events, including deferred deletes, keep running between
    // reads. Twenty seconds without a close fails the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 1) <= 0)
            continue;
        char buffer[16];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got > 0)
            answer.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            return answer; // closed; a reset when bytes were left unread
    }
    fuzz::Require(false, "the running client closes every connection");
    return answer;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // mkdtemp replaces the trailing XXXXXX in place, so the name must be a writable array.
    char folder[] = "/tmp/pivrel-fuzz-instance-XXXXXX";
    fuzz::Require(mkdtemp(folder) != nullptr, "a private runtime folder");
    g_runtime = folder;
    // Points XDG_RUNTIME_DIR at the new folder before the application and the guard are made.
    setenv("XDG_RUNTIME_DIR", folder, 1);
    g_app = std::make_unique<QCoreApplication>(*argc, *argv);
    g_guard = std::make_unique<InstanceGuard>();
    // The folder is new, so no other client can be there and Exists must return false.
    fuzz::Require(!g_guard->Exists("fuzz"), "no other client on a new folder");
    g_guard->Answer(Answer);
    std::atexit(TearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int fd = Connect();
    std::string sent;
    // Sends the input in random pieces of up to 8 bytes and runs Qt events after each one. A
    // non-blocking send that fails or sends only part of a piece adds only the bytes that went to
    // sent.
    while (input.remaining_bytes() > 0) {
        const std::string piece = input.ConsumeRandomLengthString(8);
        // Bytes past the message are never read: the socket's buffer may fill.
        const ssize_t went = ::send(fd, piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (went > 0)
            sent.append(piece.data(), static_cast<std::size_t>(went));
        QCoreApplication::processEvents();
    }
    ::shutdown(fd, SHUT_WR);
    const std::string answer = AnswerOf(fd);
    ::close(fd);
    // Fewer than four bytes sent is not a whole message number, so no answer is allowed. Otherwise
    // only the first four bytes count, read in host byte order. For example, bytes 01 00 00 00 on
    // a little-endian machine are message 1, whose answer is 0x5A5A5A5B.
    if (sent.size() < sizeof(std::uint32_t)) {
        fuzz::Require(answer.empty(), "no answer to a broken-off message");
    } else {
        std::uint32_t msg = 0;
        std::memcpy(&msg, sent.data(), sizeof(msg));
        const auto expected = static_cast<std::uint32_t>(Answer(msg));
        fuzz::Require(answer.size() == sizeof(expected) && std::memcmp(answer.data(), &expected, sizeof(expected)) == 0,
                      "one answer to the message number");
    }
    return 0;
}
