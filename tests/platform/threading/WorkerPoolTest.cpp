/*
 * Tests WorkerPool. Post runs one-off jobs on at most the given number of workers. PostRepeating
 * starts a job one interval later and returns an id. Cancel and CancelAndWait take that id.
 * Counter is a mutex-guarded count with a bounded wait, so each test can block until enough jobs
 * have run.
 */
#include "platform/threading/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace pivrel;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {
// Counts events and lets the test wait for a number of them, with a bound.
struct Counter {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex; a test may read it directly only while holding that mutex.
    int count = 0;
    void Add()
    {
        std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    }
    // Returns false if count has not reached n within bound (5 s by default). The predicate form
    // also covers spurious wakeups.
    bool WaitFor(int n, milliseconds bound = 5s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, bound, [&] { return count >= n; });
    }
};
} // namespace

TEST(WorkerPool, NeverRunsMoreJobsAtOnceThanItsMaximum)
{
    std::atomic<int> inFlight{0}, peak{0};
    Counter done;
    WorkerPool pool(3); // made last, so its jobs end before what they use goes
    for (int i = 0; i < 12; ++i)
        pool.Post([&] {
            const int now = ++inFlight;
            int seen = peak.load();
            // Raises peak to now unless another job already stored more. A failed exchange reloads
            // seen: for example, with seen 2 and now 3 it stores 3.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(5ms); // hold the worker so the others pile up
            --inFlight;
            done.Add();
        });
    ASSERT_TRUE(done.WaitFor(12));
    EXPECT_LE(peak.load(), 3);
    // At least two shows the 5 ms sleeps really overlapped, so the upper limit was actually
    // tested.
    EXPECT_GE(peak.load(), 2);
}

TEST(WorkerPool, RepeatingJobFirstRunsOneIntervalAfterPosting)
{
    Counter runs;
    // Zero means not yet set. The exchange only succeeds from zero, so only the first run's time
    // is kept.
    std::atomic<steady_clock::rep> firstTicks{0};
    WorkerPool pool(2);
    const auto posted = steady_clock::now();
    pool.PostRepeating(80ms, [&] {
        steady_clock::rep none = 0;
        firstTicks.compare_exchange_strong(none, steady_clock::now().time_since_epoch().count());
        runs.Add();
    });
    ASSERT_TRUE(runs.WaitFor(3));
    // 75 ms against an 80 ms interval leaves 5 ms of slack.
    EXPECT_GE(steady_clock::time_point(steady_clock::duration(firstTicks.load())) - posted, 75ms);
}

TEST(WorkerPool, RunsOfOneRepeatingJobNeverOverlap)
{
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    Counter runs;
    WorkerPool pool(4);
    // A 2 ms interval with a 10 ms body on four workers: any pool that began a run before the
    // previous one ended would raise inside above 1.
    pool.PostRepeating(2ms, [&] {
        if (++inside > 1)
            overlapped = true;
        std::this_thread::sleep_for(10ms); // longer than the interval on purpose
        --inside;
        runs.Add();
    });
    ASSERT_TRUE(runs.WaitFor(5));
    EXPECT_FALSE(overlapped);
}

TEST(WorkerPool, CancelledRepeatingJobStops)
{
    Counter runs, marker, later;
    WorkerPool pool(1);
    const auto id = pool.PostRepeating(5ms, [&] { runs.Add(); });
    ASSERT_TRUE(runs.WaitFor(2));
    // Cancel may not stop a run already under way, so the test checks the count only after later
    // work.
    pool.Cancel(id);
    // The single worker runs this only after anything queued ahead of it, which fixes the point
    // where the count is sampled.
    pool.Post([&] { marker.Add(); });
    ASSERT_TRUE(marker.WaitFor(1));
    int after;
    {
        std::lock_guard lock(runs.mutex);
        after = runs.count;
    }
    // Waiting for this job's first run gives at least 30 ms in which the cancelled job could run
    // again.
    pool.PostRepeating(30ms, [&] { later.Add(); });
    ASSERT_TRUE(later.WaitFor(1));
    std::lock_guard lock(runs.mutex);
    // One extra run is allowed, for a run that may have been in progress or queued when Cancel was
    // called.
    EXPECT_LE(runs.count, after + 1);
}

TEST(WorkerPool, CancelAndWaitReturnsOnlyAfterTheRunInProgress)
{
    std::atomic<bool> inRun{false}, mayEnd{false}, runEnded{false};
    WorkerPool pool(1);
    const auto id = pool.PostRepeating(1ms, [&] {
        inRun = true;
        while (!mayEnd)
            std::this_thread::yield();
        runEnded = true;
    });
    // Spin until a run has started, so the cancel lands in the middle of that run.
    while (!inRun)
        std::this_thread::yield();
    // Correct either way; only a cancel that does not wait can see the run unfinished.
    std::thread release([&] {
        std::this_thread::sleep_for(50ms);
        mayEnd = true;
    });
    // This must block until the release thread sets mayEnd about 50 ms later.
    pool.CancelAndWait(id);
    EXPECT_TRUE(runEnded);
    release.join();
}
