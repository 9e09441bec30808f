#pragma once

#include <condition_variable>
#include <mutex>

namespace pivrel {

// A monitor lock in the style the session and tracker are written against:
// enter, try-enter, leave, wait with a time-out and pulse one waiter.
// Not recursive: a thread that holds it must not enter it again.
// Wait and Pulse may only be called by the thread that holds the lock.
class Monitor {
public:
    Monitor() = default;
    Monitor(const Monitor &) = delete;
    Monitor &operator=(const Monitor &) = delete;

    void Enter();
    // Takes the lock only when it is free at this moment; never waits.
    bool TryEnter();
    void Leave();

    // Releases the lock, waits for a pulse or the time-out, takes the lock again.
    // True when woken by a pulse, false on time-out. A pulse sent while nobody
    // waits is lost, as with the platform monitors this design comes from.
    bool Wait(int timeoutMs);
    void Pulse();

private:
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    unsigned pendingPulses_ = 0; // guarded by mutex_; pulses not yet taken by a waiter
    unsigned waiters_ = 0;       // guarded by mutex_
};

// Holds a monitor for one scope.
class MonitorGuard {
public:
    explicit MonitorGuard(Monitor &monitor) : monitor_(monitor) { monitor_.Enter(); }
    ~MonitorGuard() { monitor_.Leave(); }
    MonitorGuard(const MonitorGuard &) = delete;
    MonitorGuard &operator=(const MonitorGuard &) = delete;

private:
    Monitor &monitor_;
};

} // namespace pivrel
