#pragma once

#include "bridge/DeviceList.h"
#include "platform/usb/DeviceChange.h"
#include "session/input/HeldKeys.h"
#include "session/protocol/DisconnectType.h"
#include "shell/ui/FloatForm.h"
#include "shell/ui/MainForm.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pivrel {

struct ClientConfig;
class TDevices;
class NetworkDevicePanel;
struct BrandGuideControls;
struct UpdateCheckControls;
struct WebPageControls;
class ProcessActions;
class TRemote;
class WindowKeyRouter;
class TrayIcon;
class WorkerPool;
struct TMessage;

// The main window with its behaviour: the pages and the road from a reported
// phone to a mirrored screen and back, the mirroring page's buttons and the
// forwarding of the window's input to the session.
//
// Threads: the tracker's handlers (MultiDevices ... WaitDevice) run on the
// tracker's worker thread and hand their work to the user-interface thread with
// a blocking synchronize; the jobs run on worker pools; everything else runs on
// the user-interface thread. The tracker, the session and the pool must
// outlive the window's last job; the configuration outlives the window.
class MainWindow : public TMainForm {
    Q_OBJECT
public:
    MainWindow(ZOrder &zorder, ClientConfig &config, TDevices &devices, TRemote &remote, WorkerPool &workers,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // Page names; any other text (the code passes "") is the mirroring page.
    void SwitchTab(const std::string &tab);
    void ConfigAndConnect(const std::string &Serial);

    // Tracker events; worker thread.
    void MultiDevices(const PhoneList &Phones);
    void AuthDevice();
    void ConnectDevice(const std::string &Serial, const std::string &Name);
    void DeviceNotFound();
    void WaitDevice();

    // Session events; user-interface thread.
    void Connected(const std::string &DeviceName, const std::string &IP);
    void Disconnected(TDisconnectType Error);
    void ScreenChanged();
    void TrimScreen(float width);

    // Buttons of the pages.
    void SelectBtnClick();
    void AuthBackBtnClick();
    void AuthRetryBtnClick();
    void RemoteBtnClick();

    // Shows the window and brings it to the front.
    void ShowForm();

    // The floating icon: kept on top by SetTopMost, shown or hidden by its
    // switch; its mouse moves it, opens the tray menu and shows this window.
    void AttachFloatForm(TFloatForm &floatForm);
    // Puts the client's icon into the notification area.
    void AddTrayIcon();
    TrayIcon &Tray() { return *FTrayIcon; }
    // Opens the tray menu at the mouse, inside the work area of its display.
    void PopupMenu();
    // Side pane's settings button: pauses the picture and opens the settings.
    void SettingsBtnClick();
    void SettingsBackBtnClick();
    // The orderly exit: stops the session (its tunnel and server go), closes
    // the tray menu, saves the settings, removes the tray icon, ends the
    // program folder's adb, then the process.
    void ForceClose();
    // Saves the settings; fired by ForceClose when assigned.
    std::function<void()> OnWriteConfig;
    // Where the exits and the adb button end processes; the real ones unless a test sets others.
    void SetProcessActions(ProcessActions &actions) { Actions = &actions; }

    // The window's messages, offered by its message hook: touch goes to the
    // session, device changes to the tracker, maximise and restore set the
    // z-order, the tray icon's mouse and the show and quit requests of other
    // programs are answered; everything passes on but a handled touch (and
    // the quit request, after which only a test process still runs).
    bool WndProc(QWidget *hWd, TMessage &Message);
    // Offers the window's messages to WndProc from now on.
    void InstallMessageHook();
    // Sends the tracker the USB arrivals and removals, through WndProc.
    void RegisterDeviceChanges();

    // A key press or release of the window, as the strokes the session takes.
    void FormKey(const QKeyEvent &event);
    // From here on no event of the application asks the session whether it takes
    // keys: the owner calls it before the session goes, which is before this window.
    void StopKeyRouting();

    // Every 5 minutes on a network worker: keeps an "oppo" phone's connection busy.
    void KeepAliveJob();

    // The network-device panel, a child of this window.
    NetworkDevicePanel &NetworkDevices() { return *FNetworkDevicePanel; }

    // The controls of the features made beside the window; the update panel's
    // come with this window's dialog overlay.
    BrandGuideControls ControlsForBrandGuide() const;
    UpdateCheckControls ControlsForUpdateCheck();
    WebPageControls ControlsForWebPages() const;

    const std::string &PhoneName() const { return FPhoneName; }
    const std::string &PhoneIP() const { return FPhoneIP; }
    bool IsOppoDevice() const { return FIsOppoDevice.load(); }

protected:
    // A lost focus releases on the phone every key still held.
    void changeEvent(QEvent *event) override;

private:
    QPointer<WindowKeyRouter> FKeyRouter; // a child of this window, filtering the application's events
    void MultiDevicesSync(const PhoneList &Phones, const std::vector<std::string> &PhoneIds);
    void ManufacturerCheckJob(std::int32_t localSeq);
    void DeviceChanged(std::uintptr_t wParam, const DevBroadcastHeader *header);
    void SendDeviceChange(std::uintptr_t wParam, const DevBroadcastHeader *header);
    void BindButtons();
    void BindWindowBehaviour();
    void TrayCallback(std::intptr_t mouseMessage);
    // Another program's quit request: no save, and adb is left to that program.
    void QuitClient();
    // True when the session object is busy with a session, so tracker reports are dropped.
    bool SessionBusy() const;

    TDevices &Devices;
    TRemote &Remote;
    WorkerPool &Workers; // the general pool: tracker jobs and one-shot adb jobs
    ZOrder &FZOrder;
    QPointer<TFloatForm> FFloatForm; // set once at start-up
    TrayIcon *FTrayIcon = nullptr;   // child of this window
    // Child of this window, made with it.
    NetworkDevicePanel *FNetworkDevicePanel = nullptr;
    ProcessActions *Actions = nullptr;
    HeldKeys FHeldKeys; // user-interface thread

    std::string FPhoneName; // user-interface thread
    std::string FPhoneIP;   // user-interface thread
    // Written by the manufacturer check and Disconnected, read by the keep-alive job.
    std::atomic<bool> FIsOppoDevice{false};
};

} // namespace pivrel
