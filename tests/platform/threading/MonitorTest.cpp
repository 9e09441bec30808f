#include "platform/threading/Monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pivrel;
using namespace std::chrono_literals;

TEST(Monitor, TryEnterFailsWhileAnotherThreadHoldsIt)
{
    TMonitor monitor;
    monitor.Enter();
    bool taken = true;
    std::thread other([&] { taken = monitor.TryEnter(); });
    other.join();
    EXPECT_FALSE(taken);
    monitor.Leave();
    std::thread again([&] {
        taken = monitor.TryEnter();
        if (taken)
            monitor.Leave();
    });
    again.join();
    EXPECT_TRUE(taken);
}

TEST(Monitor, WaitTimesOutWithoutPulseAndKeepsTheLock)
{
    TMonitor monitor;
    TMonitorGuard hold(monitor);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(monitor.Wait(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);
}

TEST(Monitor, PulseWakesOneWaiter)
{
    TMonitor monitor;
    std::atomic<int> woken{0};
    std::atomic<int> waiting{0};
    auto waiter = [&] {
        TMonitorGuard hold(monitor);
        ++waiting;
        if (monitor.Wait(5000))
            ++woken;
    };
    std::thread a(waiter), b(waiter);
    while (waiting.load() < 2)
        std::this_thread::yield();
    {
        TMonitorGuard hold(monitor); // both waiters are inside Wait once we get the lock
        monitor.Pulse();
    }
    {
        TMonitorGuard hold(monitor);
        monitor.Pulse();
    }
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(Monitor, PulseWithNobodyWaitingIsLost)
{
    TMonitor monitor;
    TMonitorGuard hold(monitor);
    monitor.Pulse();
    EXPECT_FALSE(monitor.Wait(10));
}
