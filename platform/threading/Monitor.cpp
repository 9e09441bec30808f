#include "Monitor.h"

#include <chrono>

namespace pivrel {

void TMonitor::Enter() { mutex_.lock(); }

bool TMonitor::TryEnter() { return mutex_.try_lock(); }

void TMonitor::Leave() { mutex_.unlock(); }

bool TMonitor::Wait(int timeoutMs)
{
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

void TMonitor::Pulse()
{
    if (pendingPulses_ < waiters_) {
        ++pendingPulses_;
        wakeUp_.notify_one();
    }
}

} // namespace pivrel
