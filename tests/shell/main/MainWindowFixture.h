#pragma once

#include "bridge/Devices.h"
#include "bridge/ProcessRoutines.h"
#include "platform/threading/WorkerPool.h"
#include "session/RemoteScreen.h"
#include "shell/config/ClientConfig.h"
#include "shell/main/MainWindow.h"
#include "tests/fakes/FakeAdb.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/shell/ui/RecordingZOrder.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace pivrel::test {

// Runs a tracker event on a thread of its own, as the tracker's job would, and
// serves the user-interface thread until it has returned.
inline bool RunAsTrackerJob(const std::function<void()> &event)
{
    std::atomic<bool> done{false};
    std::thread job([&] {
        event();
        done.store(true);
    });
    const bool finished = WaitUntil([&] { return done.load(); });
    job.join();
    return finished;
}

// The main window with a tracker, a session object and a worker pool of its
// own; the program folder's adb is the scripted stand-in.
class MainWindowFixture {
public:
    MainWindowFixture() { SetAppPath(adb.Folder()); }
    ~MainWindowFixture() { EndJobs(); }

    // Jobs still running may be waiting for this thread: they end on another
    // one while this thread serves them. The window's jobs call the tracker, so
    // the pool ends before it, and both before the window. A derived fixture
    // whose members the jobs use (a configuration folder in the environment,
    // which every adb they start reads) calls this in its own destructor.
    void EndJobs()
    {
        if (!pool)
            return;
        remote.Stop();
        RunAsTrackerJob([this] {
            devices.EndJobs();
            pool.reset();
            tracker.reset();
        });
    }

    FakeAdb adb;
    RecordingZOrder zorder;
    std::unique_ptr<WorkerPool> pool = std::make_unique<WorkerPool>(32);
    std::unique_ptr<TDevices> tracker = std::make_unique<TDevices>(*pool, std::chrono::milliseconds(20));
    WorkerPool &workers = *pool;
    TDevices &devices = *tracker;
    TRemote remote;
    ClientConfig config;
    MainWindow form{zorder, config, devices, remote, workers};
};

} // namespace pivrel::test
