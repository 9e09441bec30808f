// The blocking hand-off to the user-interface thread: the caller waits for
// the body, is released when Qt drops the queued call, and the user-interface
// thread itself runs the body at once.
#include "platform/ui/UiThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pivrel {
namespace {

class SynchronizeWithUiTest : public testing::Test {
protected:
    // Serves (or, when dropping, discards) this thread's queued calls until
    // the worker is back, within 30 s.
    bool UntilWorkerReturns(bool dropping)
    {
        QDeadlineTimer deadline(30000);
        while (!returned.load() && !deadline.hasExpired()) {
            if (dropping)
                QCoreApplication::removePostedEvents(nullptr);
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return returned.load();
    }

    int argc = 1;
    char name[8] = "test";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    std::atomic<bool> returned{false};
};

TEST_F(SynchronizeWithUiTest, AWorkerGoesOnOnlyOnceTheBodyHasRunOnTheUserInterfaceThread)
{
    std::thread::id ranOn;
    std::vector<int> seenAfterwards;
    std::thread worker([&] {
        std::vector<int> filled; // the worker's own, handed to the body
        SynchronizeWithUi([&] {
            ranOn = std::this_thread::get_id();
            filled.assign({1, 2, 3});
        });
        seenAfterwards = filled;
        returned.store(true);
    });
    const bool back = UntilWorkerReturns(false);
    worker.join();
    EXPECT_TRUE(back);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(seenAfterwards, (std::vector<int>{1, 2, 3}));
}

TEST_F(SynchronizeWithUiTest, ACallQtDropsReleasesTheWorkerWithoutTheBody)
{
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        SynchronizeWithUi([&] { ran.store(true); });
        returned.store(true);
    });
    const bool back = UntilWorkerReturns(true);
    worker.join();
    EXPECT_TRUE(back);
    EXPECT_FALSE(ran.load());
}

TEST_F(SynchronizeWithUiTest, OnTheUserInterfaceThreadTheBodyRunsAtOnce)
{
    bool ran = false;
    SynchronizeWithUi([&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace pivrel
