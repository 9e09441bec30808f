#include "UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <latch>
#include <memory>

namespace pivrel {

namespace {
std::atomic<bool> terminating{false};

// Held by every copy of a queued call; the last copy to go, after the call or
// with an event Qt discards, counts the latch down. The latch is shared: its
// waiter may return and leave while the count-down still touches it.
class CountDownOnDestruction {
public:
    explicit CountDownOnDestruction(std::shared_ptr<std::latch> done) : done_(std::move(done)) {}
    ~CountDownOnDestruction() { done_->count_down(); }
    CountDownOnDestruction(const CountDownOnDestruction &) = delete;
    CountDownOnDestruction &operator=(const CountDownOnDestruction &) = delete;

private:
    std::shared_ptr<std::latch> done_;
};

bool OnUiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

bool ApplicationTerminating()
{
    return terminating.load() || QCoreApplication::closingDown() || !QCoreApplication::instance();
}

void MarkApplicationTerminating() { terminating.store(true); }

void QueueToUi(std::function<void()> body)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || ApplicationTerminating())
        return;
    QMetaObject::invokeMethod(
        app,
        [body = std::move(body)] {
            if (!ApplicationTerminating())
                body();
        },
        Qt::QueuedConnection);
}

void SynchronizeWithUi(const std::function<void()> &body)
{
    if (ApplicationTerminating())
        return;
    if (OnUiThread()) {
        body();
        return;
    }
    // The wait is on our own lock, not on Qt's blocking connection: Qt's
    // semaphore is invisible to ThreadSanitizer, which then takes the caller's
    // use of what the body touched for a race.
    const auto done = std::make_shared<std::latch>(1);
    {
        auto countDown = std::make_shared<CountDownOnDestruction>(done);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&body, countDown] {
                if (!ApplicationTerminating())
                    body();
            },
            Qt::QueuedConnection);
    }
    done->wait();
}

} // namespace pivrel
