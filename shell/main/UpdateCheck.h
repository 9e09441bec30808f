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

class QFrame;
class QPlainTextEdit;
class QPushButton;
class QUrl;

namespace pivrel {

struct ClientConfig;
struct MainFormControls;

// The settings page's check button and the update panel.
struct UpdateCheckControls {
    QPushButton *CheckUpdateBtn = nullptr;
    QFrame *UpdatePanel = nullptr;
    QPlainTextEdit *UpdateMemo = nullptr;
    QPushButton *UpdateBtn = nullptr;
    QPushButton *NotNowBtn = nullptr;
    QPushButton *SkipThisBtn = nullptr;
    // The dialog overlay under the panel, as the window shows and hides it; each fired only when assigned.
    std::function<void()> ShowDialog;
    std::function<void()> HideDialog;
};

// The update check's widgets among the main window's controls; the window adds its overlay.
UpdateCheckControls UpdateCheckControlsOf(const MainFormControls &form);

// The statistics and update service from the client's side: the start and
// manual update checks with the download of the offered installer and the
// update panel, and the activity ping every 10 minutes. Its public methods
// run on the user-interface thread, its jobs on the given pool, which must
// outlive it; a job that finishes after it is gone touches nothing of it.
// The configuration outlives it; its jobs read copies.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // closeSettings closes the settings page as its back button does;
    // saveSettings writes the settings after each ping.
    UpdateCheck(const UpdateCheckControls &controls, ClientConfig &config, WorkerPool &netWorkers,
                std::function<void()> closeSettings, std::function<void()> saveSettings, QObject *parent);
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

    const UpdateCheckControls ui_;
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
