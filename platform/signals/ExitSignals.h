#pragma once

#include <functional>
#include <memory>

namespace pivrel {

// Turns the signals that ask a desktop program to end (SIGTERM at logout or
// from a task manager, SIGINT from Ctrl+C in a terminal, SIGHUP when that
// terminal goes) into one call on the user-interface thread, so the program
// ends by its own exit path. The signal handler only writes to a pipe that a
// socket notifier watches; everything else runs in the event loop.
//
// One instance per process; create and destroy it on the user-interface
// thread. While it lives the three signals no longer end the process by
// themselves; its destructor restores their default handling.
class ExitSignals {
public:
    explicit ExitSignals(std::function<void(int signal)> onExit);
    ~ExitSignals();
    ExitSignals(const ExitSignals &) = delete;
    ExitSignals &operator=(const ExitSignals &) = delete;

    // False when the pipe could not be made; the signals then keep their default.
    bool Active() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace pivrel
