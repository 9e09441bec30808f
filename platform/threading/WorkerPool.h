#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pivrel {

// A pool of at most maxWorkers threads, started as work arrives and kept
// afterwards. Runs one-shot jobs in the order posted and fixed-rate repeating
// jobs: the first run comes one interval after posting, later runs keep to that
// rhythm, a run that would start while the previous one still runs is skipped,
// so runs of one job never overlap.
class WorkerPool {
public:
    using JobId = std::uint64_t;

    explicit WorkerPool(unsigned maxWorkers);
    // Cancels repeating jobs, drops one-shot jobs not yet started and waits
    // for the running ones.
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void Post(std::function<void()> job);
    JobId PostRepeating(std::chrono::milliseconds interval, std::function<void()> job);
    // Stops future runs of a repeating job; a run in progress completes.
    void Cancel(JobId id);
    // As Cancel, and returns only once a run in progress has completed, so
    // what the job uses may go. Not from the job itself, nor from a thread
    // that its runs wait for.
    void CancelAndWait(JobId id);

    unsigned MaxWorkers() const { return maxWorkers_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Repeating {
        JobId id;
        Clock::time_point due;
        std::chrono::milliseconds interval;
        std::shared_ptr<std::function<void()>> body;
        bool running = false;
    };

    void WorkerMain();
    void SpawnWorkerIfNeeded();         // mutex_ held
    Repeating *EarliestIdleRepeating(); // mutex_ held

    const unsigned maxWorkers_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::condition_variable runEnded_; // a repeating job's run has completed
    // All below guarded by mutex_.
    std::deque<std::function<void()>> oneShots_;
    std::vector<Repeating> repeating_;
    std::vector<std::thread> threads_;
    unsigned idleWorkers_ = 0;
    JobId nextId_ = 1;
    bool stopping_ = false;
};

} // namespace pivrel
