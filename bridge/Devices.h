#pragma once

#include "bridge/DeviceList.h"
#include "platform/threading/Monitor.h"
#include "platform/threading/WorkerPool.h"
#include "platform/usb/DeviceChange.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace pivrel {

class UsbMonitor;

using TMultiDevicesEvent = std::function<void(const PhoneList &Phones)>;
using TAuthDeviceEvent = std::function<void()>;
using TDeviceNotFoundEvent = std::function<void()>;
using TWaitDeviceEvent = std::function<void()>;
using TConnectDeviceEvent = std::function<void(const std::string &Serial, const std::string &Name)>;

// Finds the phones adb can reach and tells the shell what to do about them.
//
// A detection job polls "adb devices -l" (at most 10 passes, 500 ms apart;
// the count restarts in every pass that lists a phone waiting for
// authorisation) and reports each pass by an event; a listing job
// (RefreshWiFi) lists once for the network-device panel. Both run on the
// worker pool given at construction and fire their events there,
// synchronously and in order; a list passed to an event is valid only during
// the call. Bind the events before the first Detect or RefreshWiFi.
class TDevices {
public:
    static constexpr std::chrono::milliseconds kPassPause{500};

    // Jobs run on workers; the pool must outlive the tracker. A shorter
    // passPause is for tests only.
    explicit TDevices(WorkerPool &workers, std::chrono::milliseconds passPause = kPassPause);
    // Ends the tracker's jobs as EndJobs does.
    ~TDevices();
    TDevices(const TDevices &) = delete;
    TDevices &operator=(const TDevices &) = delete;

    // Set by the shell when a session is connected, cleared when it has ended.
    void SetHasConnection(bool value) { FHasConnection.store(value); }
    // Read-only views of the two flags, for tests; any thread.
    bool Connected() const { return FHasConnection.load(); }
    bool Scanning() const { return IsScaning.load(); }

    void SetOnWiFiDeviceChanged(TMultiDevicesEvent event) { FOnWiFiDeviceChanged = std::move(event); }
    void SetOnMultiDevices(TMultiDevicesEvent event) { FOnMultiDevices = std::move(event); }
    void SetOnAuthDevice(TAuthDeviceEvent event) { FOnAuthDevice = std::move(event); }
    void SetOnDeviceNotFound(TDeviceNotFoundEvent event) { FOnDeviceNotFound = std::move(event); }
    void SetOnConnectDevice(TConnectDeviceEvent event) { FOnConnectDevice = std::move(event); }
    void SetOnWaitDevice(TWaitDeviceEvent event) { FOnWaitDevice = std::move(event); }

    std::string SelectedDevice();
    void SetSelectedDevice(const std::string &value);
    std::string SingleDevice();
    void SetSingleDevice(const std::string &value);

    // Restarts the pass count; starts the detection job unless a session is up
    // or the job already runs. Any thread.
    void Detect();
    // Stops a running detection job before its next pass, waits for the
    // tracker's jobs to finish (or be dropped by the pool), and from then on
    // Detect and RefreshWiFi start nothing: jobs of others that still run may
    // call them until the pool has ended. Not on a thread that a job waits for.
    void EndJobs();
    // Posts one listing job, which fires OnWiFiDeviceChanged. Any thread.
    void RefreshWiFi();
    // One device-change message (see platform/usb/DeviceChange.h): arrival or
    // removal of a device interface starts Detect while no session is up.
    // header may be null.
    void HandleMsg(std::uintptr_t wParam, const DevBroadcastHeader *header);
    // Watches USB devices; every arrival and removal is sent to sink as a
    // device-change message, on the calling (user-interface) thread. Without a
    // USB monitor, detection just starts from the other callers.
    void RegisterMsg(DeviceChangeSink sink);
    void UnregisterMsg();

private:
    class JobToken;
    enum class PassResult { Continue, Connect };

    std::atomic<bool> FHasConnection{false};
    std::atomic<bool> IsScaning{false}; // written under scanMutex_, read anywhere
    std::atomic<int> RetryCount{0};
    std::unique_ptr<UsbMonitor> NotificationHandle; // user-interface thread only
    TMultiDevicesEvent FOnWiFiDeviceChanged;
    TMultiDevicesEvent FOnMultiDevices;
    TAuthDeviceEvent FOnAuthDevice;
    TDeviceNotFoundEvent FOnDeviceNotFound;
    TConnectDeviceEvent FOnConnectDevice;
    TWaitDeviceEvent FOnWaitDevice;
    Monitor SelectedDeviceObj;
    Monitor SingleDeviceObj;
    std::string FSelectedDevice; // guarded by SelectedDeviceObj
    std::string FSingleDevice;   // guarded by SingleDeviceObj

    // Null once EndJobs has begun: no job may start then.
    std::shared_ptr<JobToken> NewJobToken();
    void DetectionJob();
    PassResult DetectionPass();
    // Decides under scanMutex_ whether the job goes on (only when wanted and
    // the loop condition holds); when it does not, it clears IsScaning in the
    // same step, so no Detect call falls in between and is lost.
    bool ContinueScanning(bool wanted);
    // Sleeps the pass pause; false once the tracker's jobs are ending.
    bool PauseBetweenPasses();

    WorkerPool &workers_;
    const std::chrono::milliseconds passPause_;
    std::mutex scanMutex_; // guards the test-and-set of IsScaning

    std::mutex jobsMutex_;
    std::condition_variable jobsChanged_;
    int runningJobs_ = 0; // guarded by jobsMutex_; jobs posted and not yet finished or dropped
    bool ending_ = false; // guarded by jobsMutex_; set by EndJobs
};

} // namespace pivrel
