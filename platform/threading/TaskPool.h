#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pivrel {

// One unit of work started on a TaskPool. Any thread may wait for it.
class Task {
public:
    // Blocks until the body has returned. Returns at once for a finished task.
    void Wait();
    // Waits at most timeoutMs; true when the body has returned.
    bool Wait(int timeoutMs);
    bool Finished();

private:
    friend class TaskPool;
    void MarkFinished();

    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false; // guarded by mutex_
};

using TaskRef = std::shared_ptr<Task>;

// A pool with a fixed number of worker threads, all started at once.
// A task whose body raises is treated as finished; bodies are expected not to raise.
class TaskPool {
public:
    explicit TaskPool(unsigned workers);
    // Waits for every started task, then ends the workers; tasks not yet
    // started are dropped (their Task reports finished).
    ~TaskPool();
    TaskPool(const TaskPool &) = delete;
    TaskPool &operator=(const TaskPool &) = delete;

    TaskRef Run(std::function<void()> body);
    unsigned WorkerCount() const { return static_cast<unsigned>(threads_.size()); }

private:
    struct Job {
        std::function<void()> body;
        TaskRef task;
    };
    void WorkerMain();

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::deque<Job> jobs_;  // guarded by mutex_
    bool stopping_ = false; // guarded by mutex_
    std::vector<std::thread> threads_;
};

} // namespace pivrel
