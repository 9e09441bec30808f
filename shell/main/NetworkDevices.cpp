// The network-device panel: phones switched to network debugging, remembered
// in "devices.cfg" and shown with whether adb reaches them now; connecting and
// disconnecting them, and switching the session's phone between USB and the
// network. The adb jobs run on the general pool and hand their results to the
// user-interface thread, which drops them once the user has left the panel.
#include "shell/main/MainWindow.h"

#include "bridge/Devices.h"
#include "platform/threading/WorkerPool.h"
#include "platform/ui/UiThread.h"
#include "session/RemoteScreen.h"
#include "shell/config/Config.h"
#include "shell/config/ConfigGlobals.h"
#include "shell/main/NetworkDeviceRules.h"
#include "shell/main/ShellAdb.h"

#include <QMouseEvent>

namespace pivrel {
namespace {

// Worker thread. A connect that had to be ended counts as one that failed.
bool ConnectFailed(const TCommandResult &result)
{
    return result.end != TCommandEnd::Exited || IsConnectFailure(result.text);
}

// A failed save leaves the list on screen right; the file is written again on the next change.
void SaveDevices() { static_cast<void>(WriteDevices()); }

void ForgetDevice(const std::string &IP)
{
    if (DevicesJson.is_object())
        DevicesJson.erase(IP);
}

// Reports a click on a row of the list by its index. Clicks on a row's
// labels reach the list's viewport, as those controls leave them to their
// parents; the remove button keeps its own.
class RowClickFilter : public QObject {
public:
    RowClickFilter(DeviceListBox &list, std::function<void(int)> onClick)
        : QObject(&list), list_(list), onClick_(std::move(onClick))
    {
        list.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease || watched != list_.viewport())
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->position().toPoint();
        for (int i = 0; QWidget *row = list_.RowWidget(i); ++i) {
            if (row->rect().contains(row->mapFrom(list_.viewport(), at))) {
                onClick_(i);
                return true;
            }
        }
        return false;
    }

private:
    DeviceListBox &list_;
    std::function<void(int)> onClick_;
};

} // namespace

void TMainWindow::BindNetworkDevicePanel()
{
    const auto onClick = [this](QAbstractButton *button, void (TMainWindow::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick(DeviceManagerBtn, &TMainWindow::DeviceManagerBtnClick);
    onClick(WiFiDevicesBackBtn, &TMainWindow::WiFiDevicesBackBtnClick);
    onClick(ReconnectBtn, &TMainWindow::ReconnectBtnClick);
    onClick(EnableWiFiBtn, &TMainWindow::EnableWiFiBtnClick);
    onClick(DisableWiFiBtn, &TMainWindow::DisableWiFiBtnClick);
    onClick(WiFiDevicesWaitCancelBtn, &TMainWindow::WiFiDevicesWaitCancelBtnClick);
    onClick(WiFiDevicesCloseBtn, &TMainWindow::WiFiDevicesCloseBtnClick);
    WiFiDevicesPanel->OnClick = [this] { WiFiDevicesPanelClick(); };
    connect(WiFiDevicesListBox, &DeviceListBox::RemoveClicked, this,
            [this](const QString &ip) { WiFiDevicesRemoveBtnClick(ip.toStdString()); });
    new RowClickFilter(*WiFiDevicesListBox, [this](int index) { WiFiDevicesListBoxClickItem(index); });
}

void TMainWindow::WiFiDeviceChanged(const TPhoneList &Phones)
{
    // The tracker frees its list when this returns; the body keeps to the copy.
    std::vector<std::string> PhoneIds;
    PhoneIds.reserve(Phones.size());
    for (const TPhone &phone : Phones)
        PhoneIds.push_back(phone.ID);
    SynchronizeWithUi([this, &PhoneIds] { UpdateRowStates(PhoneIds, Remote.Serial()); });
}

void TMainWindow::DeviceManagerBtnClick()
{
    MultiView->HideMaster();
    ++FSwitchingSeq;
    WiFiDevicesPanel->setVisible(!OwnVisible(WiFiDevicesPanel));
}

void TMainWindow::WiFiDevicesBackBtnClick()
{
    ++FSwitchingSeq;
    WiFiDevicesPanel->hide();
}

void TMainWindow::WiFiDevicesPanelClick() { WiFiDevicesBackBtnClick(); }

void TMainWindow::ReconnectBtnClick()
{
    ++FSwitchingSeq;
    WiFiDevicesPanel->hide();
    Remote.Stop();
}

void TMainWindow::EnableWiFiBtnClick()
{
    const std::string IP = FPhoneIP;
    // The address came from the phone; anything but a plain IPv4 address stays off the command line.
    if (!IsIPv4Address(IP))
        return;
    const std::int32_t localSeq = FSwitchingSeq.load();
    WiFiDevicesWaitPanel->show();
    WiFiDevicesSubPanel->hide();
    AddListItem(IP, true, FPhoneName);
    DevicesJson[IP] = FPhoneName;
    SaveDevices();
    Workers.Post([this, localSeq, IP] { EnableWiFiJob(localSeq, IP); });
}

// Worker thread.
void TMainWindow::EnableWiFiJob(std::int32_t localSeq, const std::string &IP)
{
    RunShellAdb({"-s", Remote.Serial(), "tcpip", kNetworkDebugPort});
    const TCommandResult connect = RunShellAdb({"connect", IP}, kAdbConnectLimit);
    if (localSeq != FSwitchingSeq.load())
        return;
    if (ConnectFailed(connect)) {
        SynchronizeWithUi([this] {
            WiFiDevicesWaitPanel->hide();
            WiFiDevicesErrorPanel->show();
        });
        return;
    }
    SynchronizeWithUi([this] { SwitchDone(); });
}

void TMainWindow::SwitchDone()
{
    WiFiDevicesWaitPanel->hide();
    WiFiDevicesSubPanel->show();
    ReconnectBtnClick();
}

void TMainWindow::DisableWiFiBtnClick()
{
    ++FSwitchingSeq;
    WiFiDevicesPanel->hide();
    ForgetDevice(FPhoneIP);
    RemoveListItem(FPhoneIP);
    SaveDevices();
    // The session goes on until the phone's switch to USB ends it.
    Workers.Post([this] { RunShellAdb({"-s", Remote.Serial(), "usb"}); });
}

void TMainWindow::WiFiDevicesListBoxClickItem(int index)
{
    const std::vector<DeviceRow> &rows = WiFiDevicesListBox->Model().Rows();
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return;
    const DeviceRow &row = rows[static_cast<std::size_t>(index)];
    // A row read from "devices.cfg" may hold anything; only an address reaches adb.
    if (!IsIPv4Address(row.Detail))
        return;
    const std::int32_t localSeq = FSwitchingSeq.load();
    const std::string action = row.PictureIndex == kPictureOffline ? "connect" : "disconnect";
    Workers.Post([this, localSeq, action, IP = row.Detail] { WiFiItemJob(localSeq, action, IP); });
}

// Worker thread.
void TMainWindow::WiFiItemJob(std::int32_t localSeq, const std::string &action, const std::string &IP)
{
    const TCommandResult result = RunShellAdb({action, IP}, kAdbConnectLimit);
    if (Remote.AlreadyOpen())
        Devices.RefreshWiFi();
    else
        Devices.Detect();
    if (localSeq != FSwitchingSeq.load() || ConnectFailed(result))
        return;
    SynchronizeWithUi([this] { SwitchDone(); });
}

void TMainWindow::WiFiDevicesRemoveBtnClick(const std::string &IP)
{
    RemoveListItem(IP);
    ForgetDevice(IP);
    SaveDevices();
    if (IsIPv4Address(IP))
        Workers.Post([IP] { RunShellAdb({"disconnect", IP}); });
}

void TMainWindow::WiFiDevicesWaitCancelBtnClick()
{
    ++FSwitchingSeq;
    WiFiDevicesWaitPanel->hide();
    WiFiDevicesSubPanel->show();
}

void TMainWindow::WiFiDevicesCloseBtnClick()
{
    WiFiDevicesErrorPanel->hide();
    WiFiDevicesSubPanel->show();
}

} // namespace pivrel
