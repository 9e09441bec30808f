#include "platform/threading/QtPoolThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace pivrel {

void KeepQtPoolThreads()
{
    QThreadPool &pool = *QThreadPool::globalInstance();
    // Idle threads otherwise end after 30 s and are started anew when next needed.
    pool.setExpiryTimeout(-1);
    // Each job holds its thread until all are queued, so no thread is reused
    // and the pool starts as many threads as it may have.
    const auto gate = std::make_shared<QSemaphore>();
    const int count = pool.maxThreadCount();
    for (int i = 0; i < count; ++i)
        pool.start([gate] { gate->acquire(); });
    gate->release(count);
}

} // namespace pivrel
