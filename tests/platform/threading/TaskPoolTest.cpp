/*
 * Tests TaskPool: Run returns a TaskRef whose Wait and Finished report completion. The tests check
 * how many tasks run side by side, what happens when a task throws, and that queued tasks still
 * finish when the pool is destroyed.
 */
#include "platform/threading/TaskPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace pivrel;

TEST(TaskPool, RunsAsManyTasksSideBySideAsItHasWorkers)
{
    TaskPool pool(5);
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    bool release = false;
    std::vector<TaskRef> tasks;
    for (int i = 0; i < 5; ++i)
        tasks.push_back(pool.Run([&] {
            std::unique_lock lock(mutex);
            ++running;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        }));
    {
        std::unique_lock lock(mutex);
        // The predicate wait is bounded at 5 s; ASSERT ends the test if fewer than five tasks ever
        // started together.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return running == 5; }));
        release = true;
    }
    // Notify after the lock scope ends, so the woken tasks can take the mutex at once.
    changed.notify_all();
    for (auto &task : tasks)
        EXPECT_TRUE(task->Wait(5000));
}

TEST(TaskPool, WaitOnAFinishedTaskReturnsAtOnce)
{
    TaskPool pool(1);
    auto task = pool.Run([] {});
    task->Wait();
    EXPECT_TRUE(task->Finished());
    // A zero timeout still reports true once the task has finished.
    EXPECT_TRUE(task->Wait(0));
}

TEST(TaskPool, RaisingBodyStillFinishesAndPoolGoesOn)
{
    TaskPool pool(1);
    // The body throws an int. Wait must still return true, and the next task on the single worker
    // must run, so the throw did not stop that worker.
    auto bad = pool.Run([] { throw 1; });
    EXPECT_TRUE(bad->Wait(5000));
    std::atomic<bool> ran{false};
    pool.Run([&] { ran = true; })->Wait();
    EXPECT_TRUE(ran);
}

TEST(TaskPool, DestructionFinishesDroppedTasks)
{
    TaskRef late;
    {
        TaskPool pool(1);
        std::atomic<bool> go{false};
        pool.Run([&] {
            while (!go)
                std::this_thread::yield();
        });
        // The only worker is busy spinning, so late stays queued. go is set before the pool goes
        // out of scope, which lets the first task end; late must then report Finished after the
        // pool is destroyed.
        late = pool.Run([] {});
        go = true;
    }
    EXPECT_TRUE(late->Finished());
}
