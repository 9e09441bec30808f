#pragma once

#include "bridge/DeviceList.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <string>

class QFrame;
class QPushButton;

namespace pivrel {

struct ClientConfig;
class DeviceListBox;
class SidePane;
class TDevices;
class TRemote;
class WorkerPool;
struct MainFormControls;
template <typename Base> class Clickable;

// The widgets of the network-device panel, and the side pane that opens it.
struct NetworkDevicePanelControls {
    SidePane *MultiView = nullptr;
    QPushButton *DeviceManagerBtn = nullptr;
    Clickable<QFrame> *WiFiDevicesPanel = nullptr;
    QFrame *WiFiDevicesSubPanel = nullptr;
    QPushButton *WiFiDevicesBackBtn = nullptr;
    QPushButton *ReconnectBtn = nullptr;
    QPushButton *EnableWiFiBtn = nullptr;
    QPushButton *DisableWiFiBtn = nullptr;
    DeviceListBox *WiFiDevicesListBox = nullptr;
    QFrame *WiFiDevicesWaitPanel = nullptr;
    QPushButton *WiFiDevicesWaitCancelBtn = nullptr;
    QFrame *WiFiDevicesErrorPanel = nullptr;
    QPushButton *WiFiDevicesCloseBtn = nullptr;
};

// The panel's share of the main window's controls.
NetworkDevicePanelControls NetworkDevicePanelControlsOf(const MainFormControls &form);

// The network-device panel: phones switched to network debugging, remembered
// in "devices.cfg" and shown with whether adb reaches them now; connecting and
// disconnecting them, and switching the session's phone between USB and the
// network. Binds the panel's buttons when made; a child of the window.
//
// Threads: WiFiDeviceChanged is the tracker's OnWiFiDeviceChanged (worker
// thread); the adb jobs run on the general pool and hand their results to the
// user-interface thread, which drops them once the user has left the panel;
// everything else runs on the user-interface thread. The tracker, the session
// and the pool must outlive the panel's last job; the configuration, whose
// DevicesJson the panel keeps, outlives the panel.
class NetworkDevicePanel : public QObject {
    Q_OBJECT
public:
    // phoneName, phoneIP: the current session's phone as the window keeps
    // it, read on the user-interface thread; they outlive the panel.
    NetworkDevicePanel(const NetworkDevicePanelControls &controls, const std::string &phoneName,
                       const std::string &phoneIP, ClientConfig &config, TDevices &devices, TRemote &remote,
                       WorkerPool &workers, QObject *parent);

    void WiFiDeviceChanged(const PhoneList &Phones);
    void DeviceManagerBtnClick();
    void WiFiDevicesBackBtnClick();
    void WiFiDevicesPanelClick();
    void ReconnectBtnClick();
    void EnableWiFiBtnClick();
    void DisableWiFiBtnClick();
    void WiFiDevicesListBoxClickItem(int index);
    void WiFiDevicesRemoveBtnClick(const std::string &IP);
    void WiFiDevicesWaitCancelBtnClick();
    void WiFiDevicesCloseBtnClick();
    std::int32_t SwitchingSeq() const { return FSwitchingSeq.load(); }

private:
    void EnableWiFiJob(std::int32_t localSeq, const std::string &IP);
    void WiFiItemJob(std::int32_t localSeq, const std::string &action, const std::string &IP);
    // Leaves the waiting view and ends the session, whose end starts detection again.
    void SwitchDone();
    // SwitchDone, unless the user left the switch since the job that finished began.
    void SwitchDoneUnlessLeft(std::int32_t localSeq);

    const NetworkDevicePanelControls ui_;
    const std::string &FPhoneName;
    const std::string &FPhoneIP;
    ClientConfig &Config; // user-interface thread
    TDevices &Devices;
    TRemote &Remote;
    WorkerPool &Workers;
    // Bumped on the user-interface thread whenever the user leaves or changes
    // the panel; a job whose start value differs drops its result.
    std::atomic<std::int32_t> FSwitchingSeq{0};
};

} // namespace pivrel
