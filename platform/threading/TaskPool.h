#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pivrel {

// One unit of work started on a TTaskPool. Any thread may wait for it.
class TTask {
public:
    // Blocks until the body has returned. Returns at once for a finished task.
    void Wait();
    // Waits at most timeoutMs; true when the body has returned.
    bool Wait(int timeoutMs);
    bool Finished();

private:
    friend class TTaskPool;
    void MarkFinished();

    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false; // guarded by mutex_
};

using TTaskRef = std::shared_ptr<TTask>;

// A pool with a fixed number of worker threads, all started at once.
// A task whose body raises is treated as finished; bodies are expected not to raise.
class TTaskPool {
public:
    explicit TTaskPool(unsigned workers);
    // Waits for every started task, then ends the workers; tasks not yet
    // started are dropped (their TTask reports finished).
    ~TTaskPool();
    TTaskPool(const TTaskPool &) = delete;
    TTaskPool &operator=(const TTaskPool &) = delete;

    TTaskRef Run(std::function<void()> body);
    unsigned WorkerCount() const { return static_cast<unsigned>(threads_.size()); }

private:
    struct Job {
        std::function<void()> body;
        TTaskRef task;
    };
    void WorkerMain();

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::deque<Job> jobs_;  // guarded by mutex_
    bool stopping_ = false; // guarded by mutex_
    std::vector<std::thread> threads_;
};

} // namespace pivrel
