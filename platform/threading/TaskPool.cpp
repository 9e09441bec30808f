/*
 * Runs bodies on a fixed set of threads that take jobs from one shared queue in order. Each job
 * carries a shared Task, which its worker marks finished once the body returns or raises, waking
 * any thread that waits on it.
 */
#include "TaskPool.h"

#include <chrono>

namespace pivrel {

void Task::Wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return finished_; });
}

bool Task::Wait(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return finished_; });
}

bool Task::Finished()
{
    std::lock_guard lock(mutex_);
    return finished_;
}

void Task::MarkFinished()
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    // Notified after the lock is released, so woken waiters do not block on it at once.
    done_.notify_all();
}

TaskPool::TaskPool(unsigned workers)
{
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        threads_.emplace_back([this] { WorkerMain(); });
}

TaskPool::~TaskPool()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wakeUp_.notify_all();
    // Dropped jobs are marked finished outside the pool lock, so their waiters return without the
    // body ever running.
    for (Job &job : dropped)
        job.task->MarkFinished();
    for (std::thread &thread : threads_)
        thread.join();
}

TaskRef TaskPool::Run(std::function<void()> body)
{
    auto task = std::make_shared<Task>();
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            // Once shutdown has begun the body never runs, yet the task reports finished so its
            // waiters do not hang.
            task->MarkFinished();
            return task;
        }
        jobs_.push_back(Job{std::move(body), task});
    }
    wakeUp_.notify_one();
    return task;
}

void TaskPool::WorkerMain()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wakeUp_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job.body();
        } catch (...) {
            // A body must not raise; swallowing keeps the pool and the waiters alive.
        }
        job.body = nullptr; // release captured state before waiters wake
        job.task->MarkFinished();
    }
}

} // namespace pivrel
