/*
 * Bridges the termination signals to the event loop through a pipe. The handler writes the signal
 * number as one byte into a non-blocking pipe. A socket notifier on the read end drains it on the
 * user-interface thread and calls onExit once, with the last signal read. A global atomic holds
 * the write end so the handler can find it. It is set before the handlers are installed and
 * cleared only after the defaults are restored.
 */
#include "ExitSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace pivrel {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end while an instance lives; read by the signal handler.
std::atomic<int> signalWriteFd{-1};

void OnSignal(int signal)
{
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1); // a full pipe already holds a request
    }
    errno = saved;
}

} // namespace

struct ExitSignals::State {
    int readFd = -1;
    int writeFd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void(int)> onExit;
    bool fired = false;
};

ExitSignals::ExitSignals(std::function<void(int signal)> onExit) : state_(std::make_unique<State>())
{
    state_->onExit = std::move(onExit);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    state_->readFd = ends[0];
    state_->writeFd = ends[1];
    state_->notifier = std::make_unique<QSocketNotifier>(state_->readFd, QSocketNotifier::Read);
    QObject::connect(state_->notifier.get(), &QSocketNotifier::activated, state_->notifier.get(),
                     [state = state_.get()] {
                         unsigned char bytes[16];
                         ssize_t got = 0;
                         int last = 0;
                         // Every byte is drained so the notifier stops firing; when several
                         // signals are queued, the last one read is the one passed on.
                         while ((got = read(state->readFd, bytes, sizeof bytes)) > 0)
                             last = bytes[got - 1];
                         // The exit path runs once, however many signals arrive meanwhile.
                         if (last == 0 || state->fired || !state->onExit)
                             return;
                         state->fired = true;
                         state->onExit(last);
                     });
    // Published before the handlers are installed, so a signal that arrives at once already finds
    // the pipe.
    signalWriteFd.store(state_->writeFd);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

ExitSignals::~ExitSignals()
{
    if (state_->writeFd < 0)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
    signalWriteFd.store(-1);
    state_->notifier.reset();
    close(state_->readFd);
    close(state_->writeFd);
}

bool ExitSignals::Active() const { return state_->writeFd >= 0; }

} // namespace pivrel
