#include "shell/main/Client.h"

#include "bridge/Devices.h"
#include "bridge/ProcessRoutines.h"
#include "platform/packaging/AppPackage.h"
#include "platform/threading/WorkerPool.h"
#include "session/RemoteScreen.h"
#include "shell/config/Config.h"
#include "shell/main/BrandGuide.h"
#include "shell/main/MainWindow.h"
#include "shell/main/NetworkDevicePanel.h"
#include "shell/main/ShellAdb.h"
#include "shell/main/StartupMessages.h"
#include "shell/main/UpdateCheck.h"
#include "shell/main/WebPageButtons.h"
#include "shell/net/Utils.h"
#include "shell/ui/FloatForm.h"
#include "shell/ui/MainFormConfigControls.h"
#include "shell/ui/ZOrder.h"

#include <QEventLoop>
#include <QUrl>

#include <cstring>
#include <thread>

namespace pivrel {
namespace {

// Threads of the general pool: the tracker's jobs and the shell's one-shot adb jobs.
constexpr unsigned kGeneralWorkers = 32;
constexpr std::chrono::minutes kKeepAliveInterval{5};
constexpr std::chrono::minutes kActivityPingInterval{10};

std::string FolderOf(const std::string &file)
{
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

} // namespace

bool GetBootRun(int argc, const char *const *argv) { return argc > 1 && std::strcmp(argv[1], "boot") == 0; }

Client::Client(const ClientStart &start) : programFile_(start.ProgramFile), bootRun_(start.BootRun)
{
    SetAppPath(FolderOf(start.ProgramFile));
    workers_ = std::make_unique<WorkerPool>(kGeneralWorkers);
    devices_ = std::make_unique<TDevices>(*workers_, start.PassPause);
    remote_ = std::make_unique<TRemote>();
    floatForm_ = std::make_unique<TFloatForm>();
    mainForm_ = std::make_unique<MainWindow>(DesktopZOrder(), config_, *devices_, *remote_, *workers_);
    // Only the floating icon, the application's main window, ends the client when it closes.
    mainForm_->setAttribute(Qt::WA_QuitOnClose, false);
    mainForm_->AttachFloatForm(*floatForm_);
    FormCreate();
    mainForm_->show();
    if (start.BootRun)
        mainForm_->hide();
    floatForm_->show();
}

void Client::FormCreate()
{
    MainWindow &form = *mainForm_;

    TDevices &devices = *devices_;
    devices.SetOnMultiDevices([&form](const PhoneList &phones) { form.MultiDevices(phones); });
    devices.SetOnAuthDevice([&form] { form.AuthDevice(); });
    devices.SetOnDeviceNotFound([&form] { form.DeviceNotFound(); });
    devices.SetOnWaitDevice([&form] { form.WaitDevice(); });
    devices.SetOnConnectDevice(
        [&form](const std::string &serial, const std::string &name) { form.ConnectDevice(serial, name); });
    devices.SetOnWiFiDeviceChanged(
        [&panel = form.NetworkDevices()](const PhoneList &phones) { panel.WiFiDeviceChanged(phones); });

    TRemote &remote = *remote_;
    remote.OnScreenChanged = [&form] { form.ScreenChanged(); };
    remote.OnConnected = [&form](const std::string &name, const std::string &ip) { form.Connected(name, ip); };
    remote.OnDisconnected = [&form](TDisconnectType error) { form.Disconnected(error); };
    remote.OnTrimScreen = [&form](float width) { form.TrimScreen(width); };
    remote.OnCommandFailed = ShowCommandFailure;
    // From here on a later client reaches this window.
    SaveInstanceHandle(InstanceMessageHandler(&form));

    configControls_ = std::make_unique<MainFormConfigControls>(form, *floatForm_);
    configControls_->OnShowNavigationBar = [&remote](bool show) { remote.SetShowNavigationBar(show); };
    config_ = ReadConfig(*configControls_, Environment());
    BindSettingsButtons();
    // The waiting page's guide, a child of the form; reads the guide file just loaded.
    auto *guide = new BrandGuide(form.ControlsForBrandGuide(), config_.BrandsJson, AppPath() + "wizard", &form);
    // An exit saves what it can; a failed save changes nothing about the exit.
    form.OnWriteConfig = [&controls = *configControls_, &config = config_] {
        static_cast<void>(WriteConfig(controls, config));
    };

    form.InstallMessageHook();
    form.AddTrayIcon();
    form.RegisterDeviceChanges();

    form.SwitchTab("waiting");
    devices.Detect();
    if (bootRun_)
        ShowDesktopNotification(ReadyNotification());
    keepAliveJob_ = NetWorkers().PostRepeating(kKeepAliveInterval, [&form] { form.KeepAliveJob(); });

    // The statistics and update service, and the maker's web pages; children of the form.
    auto *updates = new UpdateCheck(
        form.ControlsForUpdateCheck(), config_, NetWorkers(), [&form] { form.SettingsBackBtnClick(); },
        [&controls = *configControls_, &config = config_] { static_cast<void>(SaveSettingsSync(controls, config)); },
        &form);
    const UrlOpener open = [updates](const QUrl &url) { updates->OpenUrl(url); };
    BindWebPageButtons(form.ControlsForWebPages(), config_, *updates, open);
    guide->OnFeedback = [open, &config = config_] { open(FeedbackPage(config)); };
    updates->CheckUpdate(true);
    updates->StartActivityPings(kActivityPingInterval);
}

ConfigEnvironment Client::Environment() const { return {NotPackaged(), programFile_, AppPath()}; }

void Client::BindSettingsButtons()
{
    MainFormConfigControls &controls = *configControls_;
    controls.OnAutoStartSwitchClick = [this, &controls] { AutoStartSwitchClick(controls, Environment(), config_); };
    controls.OnFirstTimeEnableAutoStartBtnClick = [this, &controls] {
        FirstTimeEnableAutoStartBtnClick(controls, Environment(), config_);
    };
    controls.OnFirstTimeSkipAutoStartBtnClick = [&controls] { FirstTimeSkipAutoStartBtnClick(controls); };
}

Client::~Client()
{
    // The keep-alive job reads the window and the session, which go below.
    NetWorkers().CancelAndWait(keepAliveJob_);
    devices_->UnregisterMsg();
    // Nothing the session still reports may reach the tracker from here on.
    remote_->OnConnected = nullptr;
    remote_->OnDisconnected = nullptr;
    remote_->Stop();
    mainForm_->StopKeyRouting();
    // The tracker's jobs and the shell's one-shot jobs may be waiting for this
    // thread in a synchronize; keep serving them while they wind down on
    // another thread. The shell's jobs call the tracker and the session, so the
    // pool ends before the tracker does.
    QEventLoop loop;
    std::thread closer([this, &loop] {
        devices_->EndJobs();
        workers_.reset();
        devices_.reset();
        // By name: the queued call is then made and freed by Qt alone; a call
        // object made here would cross to this thread by Qt's locks, which
        // ThreadSanitizer cannot see, and read as a race.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    closer.join();
    remote_.reset();
    configControls_.reset();
    mainForm_.reset();
    floatForm_.reset();
}

bool Client::ShouldHide() const { return !configControls_->ShowFloatingIconSwitch(); }

} // namespace pivrel
