/*
 * Runs the network-device panel. Button handlers on the user-interface thread change the panel's
 * views and the remembered devices in the configuration, then post adb commands to the general
 * pool. Each job records FSwitchingSeq when it is posted, and handlers that leave or change the
 * panel bump it. A job whose recorded value no longer matches drops its result, checked once on
 * the worker and again inside the SynchronizeWithUi body. RowClickFilter turns left clicks in the
 * list's viewport into row indexes for WiFiDevicesListBoxClickItem.
 */
#include "shell/main/NetworkDevicePanel.h"

#include "bridge/Devices.h"
#include "platform/threading/WorkerPool.h"
#include "platform/ui/UiThread.h"
#include "session/RemoteScreen.h"
#include "shell/config/Config.h"
#include "shell/main/NetworkDeviceRules.h"
#include "shell/main/ShellAdb.h"
#include "shell/ui/Clickable.h"
#include "shell/ui/DeviceListBox.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/MainFormControls.h"
#include "shell/ui/SidePane.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>

namespace pivrel {
namespace {

// Worker thread. A connect that had to be ended counts as one that failed.
bool ConnectFailed(const CommandResult &result)
{
    // Success needs both a normal exit and output text that IsConnectFailure does not flag.
    return result.end != CommandEnd::Exited || IsConnectFailure(result.text);
}

// A failed save leaves the list on screen right; the file is written again on the next change.
void SaveDevices(const ClientConfig &config) { static_cast<void>(WriteDevices(config)); }

// A DevicesJson that is not an object is left as it is.
void ForgetDevice(ClientConfig &config, const std::string &IP)
{
    if (config.DevicesJson.is_object())
        config.DevicesJson.erase(IP);
}

// Reports a click on a row of the list by its index. Clicks on a row's
// labels reach the list's viewport, as those controls leave them to their
// parents; the remove button keeps its own.
class RowClickFilter : public QObject {
public:
    // Parented to the list, so the filter goes with it.
    RowClickFilter(DeviceListBox &list, std::function<void(int)> onClick)
        : QObject(&list), list_(list), onClick_(std::move(onClick))
    {
        list.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets every other event, and clicks on other objects, reach the list as
        // usual.
        if (event->type() != QEvent::MouseButtonRelease || watched != list_.viewport())
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->position().toPoint();
        // The loop stops at the first index for which RowWidget returns null, and the first row
        // holding the point wins. Returning true keeps the list from acting on the same release.
        for (int i = 0; QWidget *row = list_.RowWidget(i); ++i) {
            if (row->rect().contains(row->mapFrom(list_.viewport(), at))) {
                onClick_(i);
                return true;
            }
        }
        // A release between or below the rows passes on.
        return false;
    }

private:
    DeviceListBox &list_;
    std::function<void(int)> onClick_;
};

} // namespace

NetworkDevicePanelControls NetworkDevicePanelControlsOf(const MainFormControls &form)
{
    return {.MultiView = form.MultiView,
            .DeviceManagerBtn = form.DeviceManagerBtn,
            .WiFiDevicesPanel = form.WiFiDevicesPanel,
            .WiFiDevicesSubPanel = form.WiFiDevicesSubPanel,
            .WiFiDevicesBackBtn = form.WiFiDevicesBackBtn,
            .ReconnectBtn = form.ReconnectBtn,
            .EnableWiFiBtn = form.EnableWiFiBtn,
            .DisableWiFiBtn = form.DisableWiFiBtn,
            .WiFiDevicesListBox = form.WiFiDevicesListBox,
            .WiFiDevicesWaitPanel = form.WiFiDevicesWaitPanel,
            .WiFiDevicesWaitCancelBtn = form.WiFiDevicesWaitCancelBtn,
            .WiFiDevicesErrorPanel = form.WiFiDevicesErrorPanel,
            .WiFiDevicesCloseBtn = form.WiFiDevicesCloseBtn};
}

NetworkDevicePanel::NetworkDevicePanel(const NetworkDevicePanelControls &controls, const std::string &phoneName,
                                       const std::string &phoneIP, ClientConfig &config, TDevices &devices,
                                       TRemote &remote, WorkerPool &workers, QObject *parent)
    : QObject(parent), ui_(controls), FPhoneName(phoneName), FPhoneIP(phoneIP), Config(config), Devices(devices),
      Remote(remote), Workers(workers)
{
    // The member handler is connected directly, with this panel as context, so the connections end
    // with the panel.
    const auto onClick = [this](QAbstractButton *button, void (NetworkDevicePanel::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, handler);
    };
    onClick(ui_.DeviceManagerBtn, &NetworkDevicePanel::DeviceManagerBtnClick);
    onClick(ui_.WiFiDevicesBackBtn, &NetworkDevicePanel::WiFiDevicesBackBtnClick);
    onClick(ui_.ReconnectBtn, &NetworkDevicePanel::ReconnectBtnClick);
    onClick(ui_.EnableWiFiBtn, &NetworkDevicePanel::EnableWiFiBtnClick);
    onClick(ui_.DisableWiFiBtn, &NetworkDevicePanel::DisableWiFiBtnClick);
    onClick(ui_.WiFiDevicesWaitCancelBtn, &NetworkDevicePanel::WiFiDevicesWaitCancelBtnClick);
    onClick(ui_.WiFiDevicesCloseBtn, &NetworkDevicePanel::WiFiDevicesCloseBtnClick);
    // A click on the panel's backdrop acts as the back button.
    ui_.WiFiDevicesPanel->OnClick = [this] { WiFiDevicesPanelClick(); };
    connect(ui_.WiFiDevicesListBox, &DeviceListBox::RemoveClicked, this,
            [this](const QString &ip) { WiFiDevicesRemoveBtnClick(ip.toStdString()); });
    new RowClickFilter(*ui_.WiFiDevicesListBox, [this](int index) { WiFiDevicesListBoxClickItem(index); });
}

void NetworkDevicePanel::WiFiDeviceChanged(const PhoneList &Phones)
{
    // The tracker frees its list when this returns; the body keeps to the copy.
    std::vector<std::string> PhoneIds;
    PhoneIds.reserve(Phones.size());
    for (const TPhone &phone : Phones)
        PhoneIds.push_back(phone.ID);
    // The body captures PhoneIds by reference, which holds only because SynchronizeWithUi returns
    // after the body has run.
    SynchronizeWithUi([this, &PhoneIds] { ui_.WiFiDevicesListBox->ApplyPhoneIds(PhoneIds, Remote.Serial()); });
}

void NetworkDevicePanel::DeviceManagerBtnClick()
{
    // Bumping the sequence drops any pending job's result. Visibility toggles on the panel's own
    // flag, not on its parents'.
    ui_.MultiView->HideMaster();
    ++FSwitchingSeq;
    ui_.WiFiDevicesPanel->setVisible(!OwnVisible(ui_.WiFiDevicesPanel));
}

void NetworkDevicePanel::WiFiDevicesBackBtnClick()
{
    ++FSwitchingSeq;
    ui_.WiFiDevicesPanel->hide();
}

void NetworkDevicePanel::WiFiDevicesPanelClick() { WiFiDevicesBackBtnClick(); }

void NetworkDevicePanel::ReconnectBtnClick()
{
    ++FSwitchingSeq;
    ui_.WiFiDevicesPanel->hide();
    Remote.Stop();
}

void NetworkDevicePanel::EnableWiFiBtnClick()
{
    // A copy, since FPhoneIP refers to the window's string and the job outlives this call.
    const std::string IP = FPhoneIP;
    // The address came from the phone; anything but a plain IPv4 address stays off the command line.
    if (!IsIPv4Address(IP))
        return;
    // The job is tagged with the current value without bumping it; only a later leave or change
    // makes it stale.
    const std::int32_t localSeq = FSwitchingSeq.load();
    ui_.WiFiDevicesWaitPanel->show();
    ui_.WiFiDevicesSubPanel->hide();
    // The row and the configuration entry are written before adb runs, so the address stays
    // remembered even when the switch fails.
    ui_.WiFiDevicesListBox->AddListItem(IP, true, FPhoneName);
    Config.DevicesJson[IP] = FPhoneName;
    SaveDevices(Config);
    Workers.Post([this, localSeq, IP] { EnableWiFiJob(localSeq, IP); });
}

// Worker thread.
void NetworkDevicePanel::EnableWiFiJob(std::int32_t localSeq, const std::string &IP)
{
    // The tcpip result is ignored; only the connect to the address decides between the error and
    // the done view.
    RunShellAdb({"-s", Remote.Serial(), "tcpip", kNetworkDebugPort});
    const CommandResult connect = RunShellAdb({"connect", IP}, kAdbConnectLimit);
    // This early check skips waiting for the user-interface thread when the user has already left.
    if (localSeq != FSwitchingSeq.load())
        return;
    // The user may leave while the body waits for the user-interface thread: it checks again there.
    if (ConnectFailed(connect)) {
        SynchronizeWithUi([this, localSeq] {
            if (localSeq != FSwitchingSeq.load())
                return;
            ui_.WiFiDevicesWaitPanel->hide();
            ui_.WiFiDevicesErrorPanel->show();
        });
        return;
    }
    SynchronizeWithUi([this, localSeq] { SwitchDoneUnlessLeft(localSeq); });
}

void NetworkDevicePanel::SwitchDoneUnlessLeft(std::int32_t localSeq)
{
    if (localSeq == FSwitchingSeq.load())
        SwitchDone();
}

void NetworkDevicePanel::SwitchDone()
{
    ui_.WiFiDevicesWaitPanel->hide();
    ui_.WiFiDevicesSubPanel->show();
    // This bumps the sequence again, hides the whole panel and stops the session.
    ReconnectBtnClick();
}

void NetworkDevicePanel::DisableWiFiBtnClick()
{
    // The device is forgotten and saved before adb runs, whatever adb then reports.
    ++FSwitchingSeq;
    ui_.WiFiDevicesPanel->hide();
    ForgetDevice(Config, FPhoneIP);
    ui_.WiFiDevicesListBox->RemoveListItem(FPhoneIP);
    SaveDevices(Config);
    // The session goes on until the phone's switch to USB ends it.
    Workers.Post([this] { RunShellAdb({"-s", Remote.Serial(), "usb"}); });
}

void NetworkDevicePanel::WiFiDevicesListBoxClickItem(int index)
{
    const std::vector<DeviceRow> &rows = ui_.WiFiDevicesListBox->Model().Rows();
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return;
    const DeviceRow &row = rows[static_cast<std::size_t>(index)];
    // A row read from "devices.cfg" may hold anything; only an address reaches adb.
    if (!IsIPv4Address(row.Detail))
        return;
    const std::int32_t localSeq = FSwitchingSeq.load();
    // For example, a row showing kPictureOffline runs "connect IP", and any other picture runs
    // "disconnect IP".
    const std::string action = row.PictureIndex == kPictureOffline ? "connect" : "disconnect";
    Workers.Post([this, localSeq, action, IP = row.Detail] { WiFiItemJob(localSeq, action, IP); });
}

// Worker thread.
void NetworkDevicePanel::WiFiItemJob(std::int32_t localSeq, const std::string &action, const std::string &IP)
{
    const CommandResult result = RunShellAdb({action, IP}, kAdbConnectLimit);
    // The tracker is refreshed whether or not the command worked: only the network list while a
    // session is open, otherwise a full detection.
    if (Remote.AlreadyOpen())
        Devices.RefreshWiFi();
    else
        Devices.Detect();
    // A disconnect's result goes through the same ConnectFailed test as a connect.
    if (localSeq != FSwitchingSeq.load() || ConnectFailed(result))
        return;
    SynchronizeWithUi([this, localSeq] { SwitchDoneUnlessLeft(localSeq); });
}

void NetworkDevicePanel::WiFiDevicesRemoveBtnClick(const std::string &IP)
{
    // There is no sequence bump: removing a row neither leaves the panel nor changes a pending
    // switch.
    ui_.WiFiDevicesListBox->RemoveListItem(IP);
    ForgetDevice(Config, IP);
    SaveDevices(Config);
    if (IsIPv4Address(IP))
        Workers.Post([IP] { RunShellAdb({"disconnect", IP}); });
}

void NetworkDevicePanel::WiFiDevicesWaitCancelBtnClick()
{
    // Only the result is dropped; the adb commands already posted keep running.
    ++FSwitchingSeq;
    ui_.WiFiDevicesWaitPanel->hide();
    ui_.WiFiDevicesSubPanel->show();
}

void NetworkDevicePanel::WiFiDevicesCloseBtnClick()
{
    // Unlike the other exits, closing the error view does not bump the sequence.
    ui_.WiFiDevicesErrorPanel->hide();
    ui_.WiFiDevicesSubPanel->show();
}

} // namespace pivrel
