#include "UiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <latch>
#include <memory>
#include <mutex>
#include <new>

namespace pivrel {

namespace {
std::atomic<bool> terminating{false};

// The bodies wait in a queue of our own, under a mutex, and Qt only carries an
// empty wake-up event: Qt is not built with ThreadSanitizer, so a body carried
// inside Qt's event queue reaches the user-interface thread by synchronisation
// ThreadSanitizer cannot see, and every race in it would look like one (or,
// suppressed, hide real ones). Each wake-up takes the oldest body: it runs the
// body when delivered and drops it when Qt discards the event undelivered.
std::mutex queueLock;
std::deque<std::function<void()>> queuedBodies; // guarded by queueLock

// Called with queueLock held.
std::function<void()> TakeOldestBody()
{
    std::function<void()> body = std::move(queuedBodies.front());
    queuedBodies.pop_front();
    return body;
}

QEvent::Type WakeType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Made under queueLock by the queuing thread; its own field is read only under
// queueLock, so ThreadSanitizer sees the making ordered before the reading.
class WakeEvent : public QEvent {
public:
    WakeEvent() : QEvent(WakeType()) {}
    // The memory comes from Qt, as that of the events Qt posts itself: the
    // application's event filters read an event's type before it reaches us,
    // and memory our code allocated on the queuing thread would seem, to
    // ThreadSanitizer, written there and read here with nothing in between.
    static void *operator new(std::size_t size)
    {
        if (void *memory = qMallocAligned(size, alignof(WakeEvent)))
            return memory;
        throw std::bad_alloc();
    }
    static void operator delete(void *memory) { qFreeAligned(memory); }
    ~WakeEvent() override
    {
        std::function<void()> dropped; // goes after the lock is released
        const std::lock_guard lock(queueLock);
        if (!delivered_)
            dropped = TakeOldestBody();
    }
    WakeEvent(const WakeEvent &) = delete;
    WakeEvent &operator=(const WakeEvent &) = delete;

    // Called on the user-interface thread with queueLock held.
    std::function<void()> Deliver()
    {
        delivered_ = true;
        return TakeOldestBody();
    }

private:
    bool delivered_ = false;
};

// Lives on the user-interface thread.
class WakeReceiver : public QObject {
protected:
    bool event(QEvent *event) override
    {
        std::unique_lock lock(queueLock);
        if (event->type() != WakeType()) {
            lock.unlock();
            return QObject::event(event);
        }
        const std::function<void()> body = static_cast<WakeEvent *>(event)->Deliver();
        lock.unlock();
        if (!ApplicationTerminating())
            body();
        return true;
    }
};

// Made on whichever thread queues first, then given to the user-interface
// thread; never deleted, so no post meets a freed receiver.
QObject *WakeReceiverOf(QCoreApplication *app)
{
    static QObject *const receiver = [app] {
        auto *made = new WakeReceiver;
        made->moveToThread(app->thread());
        return made;
    }();
    return receiver;
}

// Held by every copy of a queued call; the last copy to go, after the call or
// with a body that is dropped, counts the latch down. The latch is shared: its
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
    QObject *receiver = WakeReceiverOf(app);
    WakeEvent *wake = nullptr;
    {
        const std::lock_guard lock(queueLock);
        queuedBodies.push_back(std::move(body));
        wake = new WakeEvent;
    }
    // Posted outside the lock: Qt deletes discarded events under its own lock,
    // and their destructors take ours.
    QCoreApplication::postEvent(receiver, wake);
}

void SynchronizeWithUi(const std::function<void()> &body)
{
    if (ApplicationTerminating())
        return;
    if (OnUiThread()) {
        body();
        return;
    }
    // The wait is on our own latch, not on Qt's blocking connection: Qt's
    // semaphore is invisible to ThreadSanitizer, which then takes the caller's
    // use of what the body touched for a race.
    const auto done = std::make_shared<std::latch>(1);
    {
        auto countDown = std::make_shared<CountDownOnDestruction>(done);
        QueueToUi([&body, countDown] { body(); });
    }
    done->wait();
}

} // namespace pivrel
