/*
 * Runs posted jobs on threads made as they are needed, one at a time when no worker is idle, up to
 * maxWorkers. All workers share one loop under one mutex: one-shot jobs come first, then the idle
 * repeating job due soonest; otherwise a worker sleeps until that due time or a notification. A
 * repeating entry is marked running while its body runs unlocked, which keeps a second worker from
 * starting it and lets CancelAndWait wait on runEnded_.
 */
#include "WorkerPool.h"

#include <algorithm>

namespace pivrel {

namespace {
// Jobs are expected not to raise; one that does must not take the worker down.
void RunGuarded(const std::function<void()> &job)
{
    try {
        job();
    } catch (...) {
    }
}
} // namespace

WorkerPool::WorkerPool(unsigned maxWorkers) : maxWorkers_(std::max(1u, maxWorkers)) {}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        oneShots_.clear();
        repeating_.clear();
    }
    wakeUp_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void WorkerPool::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        oneShots_.push_back(std::move(job));
        SpawnWorkerIfNeeded();
    }
    wakeUp_.notify_one();
}

WorkerPool::JobId WorkerPool::PostRepeating(std::chrono::milliseconds interval, std::function<void()> job)
{
    JobId id;
    {
        std::lock_guard lock(mutex_);
        // Zero is never issued, since nextId_ starts at 1, so it marks a refused post.
        if (stopping_)
            return 0;
        id = nextId_++;
        repeating_.push_back(
            Repeating{id, Clock::now() + interval, interval, std::make_shared<std::function<void()>>(std::move(job))});
        SpawnWorkerIfNeeded();
    }
    // All workers are woken, because a sleeping one may be timed for a later due time and must
    // recompute it.
    wakeUp_.notify_all();
    return id;
}

void WorkerPool::Cancel(JobId id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(repeating_, [id](const Repeating &r) { return r.id == id; });
}

void WorkerPool::CancelAndWait(JobId id)
{
    std::unique_lock lock(mutex_);
    runEnded_.wait(lock, [this, id] {
        return std::none_of(repeating_.begin(), repeating_.end(),
                            [id](const Repeating &r) { return r.id == id && r.running; });
    });
    std::erase_if(repeating_, [id](const Repeating &r) { return r.id == id; });
}

void WorkerPool::SpawnWorkerIfNeeded()
{
    // A new thread is made only when no worker waits idle.
    if (idleWorkers_ == 0 && threads_.size() < maxWorkers_)
        threads_.emplace_back([this] { WorkerMain(); });
}

WorkerPool::Repeating *WorkerPool::EarliestIdleRepeating()
{
    Repeating *earliest = nullptr;
    for (Repeating &r : repeating_)
        if (!r.running && (!earliest || r.due < earliest->due))
            earliest = &r;
    return earliest;
}

void WorkerPool::WorkerMain()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!oneShots_.empty()) {
            std::function<void()> job = std::move(oneShots_.front());
            oneShots_.pop_front();
            lock.unlock();
            RunGuarded(job);
            job = nullptr;
            lock.lock();
            continue;
        }
        Repeating *next = EarliestIdleRepeating();
        if (next && next->due <= Clock::now()) {
            next->running = true;
            const JobId id = next->id;
            // The body is shared, so it outlives a Cancel that erases the entry during the run.
            auto body = next->body;
            lock.unlock();
            RunGuarded(*body);
            lock.lock();
            // The entry is looked up again by id, because the vector may have grown or lost
            // entries while unlocked.
            auto it =
                std::find_if(repeating_.begin(), repeating_.end(), [id](const Repeating &r) { return r.id == id; });
            if (it != repeating_.end()) {
                it->running = false;
                const auto now = Clock::now();
                // Missed runs are skipped and the rhythm is kept: with an interval of 100 ms, due
                // at 100 and a run that ends at 350, due moves on to 400.
                while (it->due <= now)
                    it->due += it->interval;
            }
            wakeUp_.notify_all();
            runEnded_.notify_all();
            continue;
        }
        ++idleWorkers_;
        if (next) {
            const Clock::time_point due = next->due; // the entry may move while we wait
            wakeUp_.wait_until(lock, due);
        } else
            wakeUp_.wait(lock);
        --idleWorkers_;
    }
}

} // namespace pivrel
