#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pivrel {

// One running client per user. The first client holds a local socket named
// for the user in $XDG_RUNTIME_DIR (or a private 0700 folder in the user's
// configuration folder); a later client connects, sends one 32-bit message
// number and waits for the answer, as a synchronous window message does. Socket and folder are
// owner-only, and peers of another user are turned away.
class InstanceGuard {
public:
    // Answers one message number; runs on the thread that called Answer.
    using Handler = std::function<std::intptr_t(std::uint32_t msg)>;

    InstanceGuard();
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // True when a running client already holds the socket `name`. Otherwise
    // takes the name (replacing a socket left by a client that crashed) and
    // returns false. Throws std::system_error when the socket cannot be made.
    bool Exists(const std::string &name);
    // Starts answering later clients through `handler`; needs a Qt event loop
    // on this thread. Does nothing when this guard holds no socket.
    void Answer(Handler handler);
    // Sends `msg` to the running client and waits at most `limit` for its
    // answer. False when it could not be delivered or no answer came.
    bool Notify(std::uint32_t msg, std::chrono::milliseconds limit) const;

    // The socket's path; empty before Exists.
    const std::string &Path() const { return path_; }

private:
    class Listener;
    std::string path_;
    int listenFd_ = -1;
    std::unique_ptr<Listener> listener_;
};

// The client's guard, held for the life of the process.
// True when another client already runs; see InstanceGuard::Exists.
bool InstanceExists(const std::string &name);
// Starts answering later clients (see InstanceGuard::Answer).
void SaveInstanceHandle(InstanceGuard::Handler handler);
// Sends `msg` to the running client, waits for its answer (at most 5 s), then
// ends the process with exit code 0 in every case.
[[noreturn]] void NotifyInstanceAndExit(std::uint32_t msg);

// Sends `msg` to the running client holding the socket `name` and waits at
// most `limit` for its answer; only connects, so the socket is never taken
// when no client runs. False when nobody answered.
bool NotifyRunningInstance(const std::string &name, std::uint32_t msg, std::chrono::milliseconds limit);
// The same, only when the running client was started from the program file
// program (compared canonically): the socket is the user's, whichever
// installation or build holds it. False, with nothing sent, for another one.
bool NotifyRunningInstanceOf(const std::string &name, const std::string &program, std::uint32_t msg,
                             std::chrono::milliseconds limit);

// Folder of the user's runtime sockets: $XDG_RUNTIME_DIR when it is an
// owner-only folder of this user, else <config home>/<prefix>/runtime, created
// 0700 (never a shared folder another user could take the name in first).
// Empty when neither can be used.
std::string RuntimeFolder(const std::string &prefix);

} // namespace pivrel
