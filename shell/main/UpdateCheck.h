#pragma once

#include "platform/threading/WorkerPool.h"
#include "shell/web/StatRequest.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QUrl;

namespace pivrel {

class TMainForm;
struct ClientConfig;

// The statistics and update service from the client's side: the start and
// manual update checks with the download of the offered installer and the
// update panel, and the activity ping every 10 minutes. A child of the form;
// its public methods run on the user-interface thread, its jobs on the given
// pool, which must outlive it; a job that finishes after it is gone touches
// nothing of it. The configuration outlives it; its jobs read copies.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // closeSettings closes the settings page as its back button does;
    // saveSettings writes the settings after each ping.
    UpdateCheck(TMainForm &form, ClientConfig &config, WorkerPool &netWorkers, std::function<void()> closeSettings,
                std::function<void()> saveSettings);
    ~UpdateCheck() override;

    // Opens a file or web address; the desktop's handler unless a test sets another.
    std::function<void(const QUrl &)> OpenUrl;

    void CheckUpdate(bool isStart);
    void CheckUpdateBtnClick() { CheckUpdate(false); }
    void UpdateBtnClick();
    void NotNowBtnClick();
    void SkipThisBtnClick();

    // Posts the repeating activity ping, first run one interval from now.
    void StartActivityPings(std::chrono::milliseconds interval);

    const std::string &LatestVersion() const { return latestVersion_; }
    std::int64_t ActivePingCount() const { return pingCount_->load(); }

private:
    struct CheckResult;
    // What a check job reads of the configuration, copied when it is posted.
    struct CheckJobConfig {
        bool IsPackaged = false;
        std::string InstallUuid;
        std::string ChannelTag;
        std::string NewSetupPath;
    };
    static CheckResult UpdateCheckJob(const std::string &url, const CheckJobConfig &config);
    void ShowUpdateDialog(const CheckResult &result, bool isStart);

    TMainForm &form_;
    ClientConfig &config_; // SkipVersion changes here
    WorkerPool &netWorkers_;
    std::function<void()> closeSettings_;
    std::function<void()> saveSettings_;
    std::string latestVersion_; // user-interface thread
    std::string offeredHash_;   // user-interface thread: the digest the shown offer was checked against
    // Read and increased only by the ping job; shared so a late run outlives this object.
    std::shared_ptr<std::atomic<std::int64_t>> pingCount_ = std::make_shared<std::atomic<std::int64_t>>(0);
    std::optional<WorkerPool::JobId> pingJob_;
};

// The request every client check and ping sends: this installation's values
// and the present local time.
StatFields ClientStatFields(const std::string &channelTag, const std::string &installUuid,
                            std::optional<std::int64_t> pingCount);

} // namespace pivrel
