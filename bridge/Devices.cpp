/*
 * Finds reachable phones by listing adb's devices on the worker pool and reports each result
 * through the bound events. Detect starts DetectionJob, which repeats ContinueScanning,
 * DetectionPass and PauseBetweenPasses. It stops on a connect, after kMaxPasses passes, when a
 * session comes up, or once EndJobs begins. Each posted closure holds a JobToken, so runningJobs_
 * counts it until the closure is destroyed, and EndJobs waits for that count to reach zero. The
 * selected and single serials are read and written under their own monitors, because passes run on
 * workers.
 */
#include "Devices.h"

#include "bridge/AdbCommand.h"
#include "platform/usb/UsbMonitor.h"

#include <algorithm>

namespace pivrel {

namespace {

// The limit is checked against RetryCount, which some passes reset to 0 so that polling goes on.
constexpr int kMaxPasses = 10;

PhoneList ListDevices()
{
    // An empty, failed or wedged listing just lists nothing.
    return ParseDeviceList(RunAdb({"devices", "-l"}, {kAdbQuickLimit}).text);
}

template <typename Event, typename... Args> void Fire(const Event &event, const Args &...args)
{
    // Events that were never bound are skipped.
    if (event)
        event(args...);
}

} // namespace

// Counts a posted job from Post until its closure is destroyed, whether it ran
// or the pool dropped it, so the tracker's destructor knows when it is alone.
class TDevices::JobToken {
public:
    explicit JobToken(TDevices &owner) : owner_(owner) {}
    ~JobToken()
    {
        // The count drops under the same lock EndJobs waits on, and the notify wakes that wait.
        std::lock_guard lock(owner_.jobsMutex_);
        --owner_.runningJobs_;
        owner_.jobsChanged_.notify_all();
    }
    JobToken(const JobToken &) = delete;
    JobToken &operator=(const JobToken &) = delete;

private:
    TDevices &owner_;
};

TDevices::TDevices(WorkerPool &workers, std::chrono::milliseconds passPause) : workers_(workers), passPause_(passPause)
{
}

TDevices::~TDevices() { EndJobs(); }

void TDevices::EndJobs()
{
    std::unique_lock lock(jobsMutex_);
    // This notify also cuts short a job sleeping in PauseBetweenPasses, so the job stops before
    // its next pass.
    ending_ = true;
    jobsChanged_.notify_all();
    jobsChanged_.wait(lock, [this] { return runningJobs_ == 0; });
}

std::shared_ptr<TDevices::JobToken> TDevices::NewJobToken()
{
    {
        std::lock_guard lock(jobsMutex_);
        // The check and the increment happen under one lock, so EndJobs can never see zero while a
        // job is about to be posted.
        if (ending_)
            return nullptr;
        ++runningJobs_;
    }
    return std::make_shared<JobToken>(*this);
}

std::string TDevices::SelectedDevice()
{
    MonitorGuard guard(SelectedDeviceObj);
    return FSelectedDevice;
}

void TDevices::SetSelectedDevice(const std::string &value)
{
    MonitorGuard guard(SelectedDeviceObj);
    FSelectedDevice = value;
}

std::string TDevices::SingleDevice()
{
    MonitorGuard guard(SingleDeviceObj);
    return FSingleDevice;
}

void TDevices::SetSingleDevice(const std::string &value)
{
    MonitorGuard guard(SingleDeviceObj);
    FSingleDevice = value;
}

void TDevices::Detect()
{
    // The count is reset before the early return as well, so a job that is already running gets
    // its full number of passes again.
    RetryCount.store(0);
    std::lock_guard lock(scanMutex_);
    // This test pairs with ContinueScanning, which clears IsScaning under the same mutex, so a
    // Detect call cannot fall between the job's last check and its exit.
    if (FHasConnection.load() || IsScaning.load())
        return;
    std::shared_ptr<JobToken> token = NewJobToken();
    if (!token)
        return;
    IsScaning.store(true);
    // The token is captured only for its lifetime: it dies with the closure, whether the closure
    // ran or was dropped.
    workers_.Post([this, token = std::move(token)] { DetectionJob(); });
}

void TDevices::RefreshWiFi()
{
    std::shared_ptr<JobToken> token = NewJobToken();
    if (!token)
        return;
    workers_.Post([this, token = std::move(token)] {
        const PhoneList phones = ListDevices();
        Fire(FOnWiFiDeviceChanged, phones);
    });
}

void TDevices::HandleMsg(std::uintptr_t wParam, const DevBroadcastHeader *header)
{
    if (FHasConnection.load() || (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE))
        return;
    if (header && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
        Detect();
}

void TDevices::RegisterMsg(DeviceChangeSink sink) { NotificationHandle = UsbMonitor::Create(std::move(sink)); }

void TDevices::UnregisterMsg() { NotificationHandle.reset(); }

void TDevices::DetectionJob()
{
    while (ContinueScanning(true)) {
        // A connect, or a pause cut short by ending_, stops the job; ContinueScanning(false) then
        // clears IsScaning under scanMutex_.
        if (DetectionPass() == PassResult::Connect || !PauseBetweenPasses()) {
            ContinueScanning(false);
            return;
        }
    }
}

bool TDevices::ContinueScanning(bool wanted)
{
    std::lock_guard lock(scanMutex_);
    // Example: the tenth pass raises RetryCount to 10, so the job stops here unless that pass
    // reset the count.
    bool goOn = wanted && !FHasConnection.load() && RetryCount.load() < kMaxPasses;
    if (goOn) {
        std::lock_guard jobsLock(jobsMutex_);
        goOn = !ending_;
    }
    if (!goOn)
        IsScaning.store(false);
    return goOn;
}

bool TDevices::PauseBetweenPasses()
{
    std::unique_lock lock(jobsMutex_);
    // wait_for returns the predicate's value, true when ending_ was set, so the result is negated.
    return !jobsChanged_.wait_for(lock, passPause_, [this] { return ending_; });
}

TDevices::PassResult TDevices::DetectionPass()
{
    ++RetryCount;
    const PhoneList phones = ListDevices();
    const bool waitingForAuth =
        std::any_of(phones.begin(), phones.end(), [](const TPhone &phone) { return phone.Status == kUnauthorized; });

    const std::string selected = SelectedDevice();
    if (!selected.empty()) {
        const auto chosen =
            std::find_if(phones.begin(), phones.end(), [&](const TPhone &phone) { return phone.ID == selected; });
        // The chosen phone is gone: the selection is cleared and the pass falls through to the
        // general handling below.
        if (chosen == phones.end()) {
            SetSelectedDevice({});
            Fire(FOnDeviceNotFound);
        } else if (chosen->Status != kUnauthorized) {
            SetSelectedDevice({});
            Fire(FOnConnectDevice, chosen->ID, chosen->Name);
            return PassResult::Connect;
        } else {
            RetryCount.store(0); // the chosen phone still waits: keep polling
        }
    }

    // Still set only when the chosen phone awaits authorisation; that pass just keeps polling.
    if (!SelectedDevice().empty())
        return PassResult::Continue;
    // With two or more phones the shell picks one through OnMultiDevices; a later pass then finds
    // that selection.
    if (phones.size() >= 2) {
        if (waitingForAuth)
            RetryCount.store(0);
        Fire(FOnMultiDevices, phones);
    } else if (phones.size() == 1 && phones.front().Status == kUnauthorized) {
        RetryCount.store(0);
        SetSingleDevice(phones.front().ID);
        Fire(FOnAuthDevice);
    } else if (phones.size() == 1) {
        SetSingleDevice({});
        Fire(FOnConnectDevice, phones.front().ID, phones.front().Name);
        return PassResult::Connect;
    } else {
        Fire(FOnWaitDevice);
    }
    return PassResult::Continue;
}

} // namespace pivrel
