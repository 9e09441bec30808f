// A worker writes an int that the body it queued to the user-interface thread
// also writes, with nothing ordering the two: a race ThreadSanitizer must report
// through the hand-off, whatever suppressions the test runs use.
#include "platform/ui/UiThread.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {
int raced = 0;
bool bodyRan = false;
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::thread worker([] {
        pivrel::QueueToUi([] {
            raced = 1;
            bodyRan = true;
            QCoreApplication::quit();
        });
        raced = 2;
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    app.exec();
    worker.join();
    if (!bodyRan)
        std::fputs("the queued body never ran\n", stderr);
    // Read at the end, so the optimiser keeps both racing writes.
    std::printf("raced %d\n", raced);
    return bodyRan ? 0 : 1;
}
