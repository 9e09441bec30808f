/*
 * A check posts the statistics request on the net pool and parses the reply. For an unpackaged
 * client it then makes sure the file at NewSetupPath carries the digest the service named, reusing
 * a matching file or downloading a new one. The user-interface thread then asks DecideOffer
 * whether to show the update panel. Jobs reach the object only through a QPointer, and the update
 * button checks the installer's digest again before it starts the file.
 */
#include "UpdateCheck.h"

#include "platform/process/ChildProcess.h"
#include "platform/ui/UiThread.h"
#include "shell/config/ClientConfig.h"
#include "shell/net/Utils.h"
#include "shell/ui/MainFormControls.h"
#include "shell/web/Digest.h"
#include "shell/web/UpdateReply.h"
#include "shell/web/WebService.h"

#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace pivrel {
namespace {

constexpr const char *kClientVersion = PIVREL_VERSION;

// Replaces the offered installer with a fresh download; true only when the
// download's digest equals the service's non-empty one. A download that does
// not match never takes the offered installer's place.
bool DownloadInstaller(const UpdateReply &reply, const std::string &newSetupPath)
{
    // Without a digest from the service no download could be verified, so none is attempted.
    if (reply.Hash.empty())
        return false;
    if (newSetupPath.empty())
        return false;
    // Beside the offered installer, in the settings folder.
    const std::string temporary = (std::filesystem::path(newSetupPath).parent_path() / "NewSetup.tmp").string();
    std::error_code error;
    // A missing file is no error here; a leftover that cannot be removed stops the download.
    std::filesystem::remove(temporary, error);
    if (error)
        return false;
    const DownloadResult download = DownloadToFile(reply.Url, temporary, WebService().MaxInstallerBytes);
    if (!download.FileCreated)
        return false;
    const auto digest = Sha1FileHex(temporary);
    // A file whose digest cannot be read or does not match is deleted, so the offered path keeps
    // its old content.
    if (!digest || !DigestMatches(*digest, reply.Hash)) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    // The rename replaces an existing file at newSetupPath; if it fails, the result is false.
    std::filesystem::rename(temporary, newSetupPath, error);
    return !error;
}

bool InstallerMatches(const std::string &hash, const std::string &newSetupPath)
{
    // An empty digest never matches, so a file is accepted only against a digest the service sent.
    if (newSetupPath.empty() || hash.empty())
        return false;
    const auto digest = Sha1FileHex(newSetupPath);
    return digest && DigestMatches(*digest, hash);
}

} // namespace

struct UpdateCheck::CheckResult {
    bool Offered = false;
    UpdateReply Reply;
};

// pingCount is left empty by the update checks and carries the running count in pings.
StatFields ClientStatFields(const std::string &channelTag, const std::string &installUuid,
                            std::optional<std::int64_t> pingCount)
{
    return {kLangCode,      channelTag, installUuid,
            kClientVersion, pingCount,  LocalSecondsAsUtc(std::chrono::system_clock::now())};
}

UpdateCheckControls UpdateCheckControlsOf(const MainFormControls &form)
{
    return {.CheckUpdateBtn = form.CheckUpdateBtn,
            .UpdatePanel = form.UpdatePanel,
            .UpdateMemo = form.UpdateMemo,
            .UpdateBtn = form.UpdateBtn,
            .NotNowBtn = form.NotNowBtn,
            .SkipThisBtn = form.SkipThisBtn};
}

UpdateCheck::UpdateCheck(const UpdateCheckControls &controls, ClientConfig &config, WorkerPool &netWorkers,
                         std::function<void()> closeSettings, std::function<void()> saveSettings, QObject *parent)
    : QObject(parent), ui_(controls), config_(config), netWorkers_(netWorkers),
      closeSettings_(std::move(closeSettings)), saveSettings_(std::move(saveSettings))
{
    OpenUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    connect(ui_.CheckUpdateBtn, &QPushButton::clicked, this, [this] { CheckUpdateBtnClick(); });
    connect(ui_.UpdateBtn, &QPushButton::clicked, this, [this] { UpdateBtnClick(); });
    connect(ui_.NotNowBtn, &QPushButton::clicked, this, [this] { NotNowBtnClick(); });
    connect(ui_.SkipThisBtn, &QPushButton::clicked, this, [this] { SkipThisBtnClick(); });
}

UpdateCheck::~UpdateCheck()
{
    // Cancels the repeating ping, if StartActivityPings posted one.
    if (pingJob_)
        netWorkers_.Cancel(*pingJob_);
}

void UpdateCheck::CheckUpdate(bool isStart)
{
    // The button stays disabled until the job's last step enables it again, so it starts one check
    // at a time.
    ui_.CheckUpdateBtn->setEnabled(false);
    const std::string url = WebService().ServiceUrl + (isStart ? "/stat/start/" : "/stat/update/");
    QPointer<UpdateCheck> self(this);
    const CheckJobConfig config{config_.IsPackaged, config_.InstallUuid, config_.ChannelTag, config_.NewSetupPath};
    netWorkers_.Post([self, url, isStart, config] {
        const CheckResult result = UpdateCheckJob(url, config);
        // The panel is considered only for a verified installer and a positive Update value; e.g.
        // Update 0 goes straight to re-enabling the button.
        if (result.Offered && result.Reply.Update > 0) {
            SynchronizeWithUi([&] {
                // self is null once this object is gone, so a late result is dropped.
                if (self)
                    self->ShowUpdateDialog(result, isStart);
            });
        }
        SynchronizeWithUi([&] {
            if (self)
                self->ui_.CheckUpdateBtn->setEnabled(true);
        });
    });
}

UpdateCheck::CheckResult UpdateCheck::UpdateCheckJob(const std::string &url, const CheckJobConfig &config)
{
    nlohmann::ordered_json content = nlohmann::ordered_json::object();
    const StatFields fields = ClientStatFields(config.ChannelTag, config.InstallUuid, std::nullopt);
    // RestJson's result is not checked; content starts as an empty object and is parsed as it is
    // left.
    static_cast<void>(RestJson(url, StatRequest(fields, WebService().Salt), content));
    CheckResult result;
    // A packaged client only reports.
    if (config.IsPackaged)
        return result;
    result.Reply = ParseUpdateReply(content);
    if (result.Reply.Url.empty())
        return result;
    // An installer already on disk with the right digest is reused; the file is downloaded only
    // when none matches.
    result.Offered = InstallerMatches(result.Reply.Hash, config.NewSetupPath) ||
                     DownloadInstaller(result.Reply, config.NewSetupPath);
    return result;
}

void UpdateCheck::ShowUpdateDialog(const CheckResult &result, bool isStart)
{
    latestVersion_ = result.Reply.Version;
    const OfferDecision decision = DecideOffer(result.Reply.Update, latestVersion_, isStart, config_.SkipVersion);
    if (decision.ClearSkip)
        config_.SkipVersion.clear();
    if (!decision.Show)
        return;
    offeredHash_ = result.Reply.Hash;
    // When only updating is offered, the not-now and skip buttons are hidden.
    ui_.NotNowBtn->setVisible(!decision.OnlyUpdate);
    ui_.SkipThisBtn->setVisible(!decision.OnlyUpdate);
    ui_.UpdatePanel->show();
    if (ui_.ShowDialog)
        ui_.ShowDialog();
    ui_.UpdateMemo->clear();
    ui_.UpdateMemo->appendPlainText(QStringLiteral("Version: ") + QString::fromStdString(latestVersion_));
    ui_.UpdateMemo->appendPlainText(QString());
    ui_.UpdateMemo->appendPlainText(QString::fromStdString(result.Reply.Detail));
    if (closeSettings_)
        closeSettings_();
}

void UpdateCheck::UpdateBtnClick()
{
    // The file is checked again: only the installer the service named is started,
    // as a program of its own (the desktop's file opener does not run programs).
    if (!InstallerMatches(offeredHash_, config_.NewSetupPath) || ::chmod(config_.NewSetupPath.c_str(), 0700) != 0)
        return;
    static_cast<void>(StartDetached({config_.NewSetupPath}, {}));
}

void UpdateCheck::NotNowBtnClick()
{
    ui_.UpdatePanel->hide();
    if (ui_.HideDialog)
        ui_.HideDialog();
}

void UpdateCheck::SkipThisBtnClick()
{
    // The shown version goes into SkipVersion, which the next DecideOffer call receives.
    config_.SkipVersion = latestVersion_;
    ui_.UpdatePanel->hide();
    if (ui_.HideDialog)
        ui_.HideDialog();
}

void UpdateCheck::StartActivityPings(std::chrono::milliseconds interval)
{
    QPointer<UpdateCheck> self(this);
    // The job holds its own share of the counter, so it can keep using it after this object is
    // gone.
    auto count = pingCount_;
    pingJob_ = netWorkers_.PostRepeating(interval, [self, count, channelTag = config_.ChannelTag,
                                                    installUuid = config_.InstallUuid] {
        nlohmann::ordered_json reply = nlohmann::ordered_json::object();
        // Each ping sends the count of pings before it, e.g. 0 on the first run, and then
        // increments it.
        const auto request = StatRequest(ClientStatFields(channelTag, installUuid, count->load()), WebService().Salt);
        static_cast<void>(RestJson(WebService().ServiceUrl + "/stat/active/", request, reply));
        count->fetch_add(1);
        SynchronizeWithUi([&] {
            if (self && self->saveSettings_)
                self->saveSettings_();
        });
    });
}

} // namespace pivrel
