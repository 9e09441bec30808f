/*
 * Wraps a mutex and a condition variable, and counts pulses so each pulse wakes at most one
 * waiter.
 */
#include "Monitor.h"

#include <chrono>

namespace pivrel {

void Monitor::Enter() { mutex_.lock(); }

bool Monitor::TryEnter() { return mutex_.try_lock(); }

void Monitor::Leave() { mutex_.unlock(); }

bool Monitor::Wait(int timeoutMs)
{
    // Adopts the lock the caller already holds; the release below hands it back without unlocking.
    std::unique_lock lock(mutex_, std::adopt_lock);
    ++waiters_;
    const bool pulsed = wakeUp_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                         [this] { return pendingPulses_ > 0; });
    --waiters_;
    if (pulsed)
        --pendingPulses_;
    lock.release(); // the caller still holds the monitor
    return pulsed;
}

void Monitor::Pulse()
{
    // Pulses beyond the number of waiters are dropped.
    if (pendingPulses_ < waiters_) {
        ++pendingPulses_;
        wakeUp_.notify_one();
    }
}

} // namespace pivrel
