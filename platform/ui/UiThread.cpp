#include "UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

namespace pivrel {

namespace {
std::atomic<bool> terminating{false};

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
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&body] {
            if (!ApplicationTerminating())
                body();
        },
        Qt::BlockingQueuedConnection);
}

} // namespace pivrel
