// From the tracker's reports to an opened session: the waiting, authorisation,
// choice and connecting pages, and the session's connection settings.
#include "shell/main/MainWindow.h"

#include "bridge/Devices.h"
#include "bridge/ProcessRoutines.h"
#include "platform/threading/WorkerPool.h"
#include "platform/ui/UiThread.h"
#include "session/RemoteScreen.h"
#include "shell/main/FlowRules.h"
#include "shell/main/ShellAdb.h"

#include <QComboBox>

#include <algorithm>

namespace pivrel {
namespace {

// The choice list keeps each entry's serial and adb state beside its display name.
constexpr int kSerialRole = Qt::UserRole;
constexpr int kStatusRole = Qt::UserRole + 1;

std::string ItemText(const QComboBox &box, int index, int role)
{
    return box.itemData(index, role).toString().toStdString();
}

// Entries are matched by serial rather than by their shown name, because the name can change
// between passes; -1 means no entry carries that serial.
int IndexOfSerial(const QComboBox &box, const std::string &serial)
{
    for (int i = 0; i < box.count(); ++i)
        if (ItemText(box, i, kSerialRole) == serial)
            return i;
    return -1;
}

} // namespace

// Every tracker report below tests this inside its body and does nothing while a session is open,
// so a report never switches the page away from a running session.
bool MainWindow::SessionBusy() const { return Remote.AlreadyOpen(); }

void MainWindow::AuthDevice()
{
    SynchronizeWithUi([this] {
        if (SessionBusy())
            return;
        // Reached from the tracker, so the retry button is shown; the back button is meant for a
        // phone picked in the choice list, as SelectBtnClick shows.
        SwitchTab("authoring");
        AuthRetryBtn->show();
        AuthBackBtn->hide();
    });
}

void MainWindow::DeviceNotFound()
{
    // Handled like the back button: forgets any selected phone, asks adb to reconnect and returns
    // to the choice page.
    SynchronizeWithUi([this] {
        if (!SessionBusy())
            AuthBackBtnClick();
    });
}

void MainWindow::WaitDevice()
{
    SynchronizeWithUi([this] {
        if (!SessionBusy())
            SwitchTab("waiting");
    });
}

void MainWindow::ConnectDevice(const std::string &Serial, const std::string &Name)
{
    Devices.RefreshWiFi();
    SynchronizeWithUi([this, Serial, Name] {
        if (SessionBusy())
            return;
        SwitchTab("connecting");
        ConnectLabel->setText(QStringLiteral("Connecting to ") + QString::fromStdString(Name));
        ConfigAndConnect(Serial);
    });
}

void MainWindow::MultiDevices(const PhoneList &Phones)
{
    // The ids are collected before the body runs, so that the removal loop in MultiDevicesSync can
    // test each entry against them.
    std::vector<std::string> PhoneIds;
    PhoneIds.reserve(Phones.size());
    for (const TPhone &phone : Phones)
        PhoneIds.push_back(phone.ID);
    // The pass waits here, so Phones stays alive while the body reads it.
    SynchronizeWithUi([this, &Phones, &PhoneIds] {
        if (!SessionBusy())
            MultiDevicesSync(Phones, PhoneIds);
    });
}

void MainWindow::MultiDevicesSync(const PhoneList &Phones, const std::vector<std::string> &PhoneIds)
{
    // Updates the list in place instead of refilling it, so the current choice survives. New
    // serials are added at the end, known ones get their name and state set only when these
    // differ, and entries whose serial is no longer reported are removed.
    QComboBox &box = *SelectComboBox;
    for (const TPhone &phone : Phones) {
        const QString name = QString::fromStdString(phone.Name);
        const QString status = QString::fromStdString(phone.Status);
        const int a = IndexOfSerial(box, phone.ID);
        if (a < 0) {
            box.addItem(name);
            box.setItemData(box.count() - 1, QString::fromStdString(phone.ID), kSerialRole);
            box.setItemData(box.count() - 1, status, kStatusRole);
            continue;
        }
        if (box.itemText(a) != name)
            box.setItemText(a, name);
        if (box.itemData(a, kStatusRole).toString() != status)
            box.setItemData(a, status, kStatusRole);
    }
    // Walks backwards, so removing an item does not shift the indices still to be visited.
    for (int i = box.count() - 1; i >= 0; --i) {
        if (std::find(PhoneIds.begin(), PhoneIds.end(), ItemText(box, i, kSerialRole)) == PhoneIds.end())
            box.removeItem(i);
    }
    // A list without a current entry, such as one just filled from empty, gets its first entry
    // chosen.
    if (box.currentIndex() < 0 && box.count() > 0)
        box.setCurrentIndex(0);
    SwitchTab("select");
    UpdateRowStates(PhoneIds, Remote.Serial());
}

void MainWindow::SelectBtnClick()
{
    const int selected = SelectComboBox->currentIndex();
    // An empty list gives -1, and the click then does nothing.
    if (selected < 0)
        return;
    const std::string id = ItemText(*SelectComboBox, selected, kSerialRole);
    // An unauthorised phone is not opened: the authorisation page shows with a back button in
    // place of retry.
    if (ItemText(*SelectComboBox, selected, kStatusRole) == kUnauthorized) {
        // The running detection keeps counting while this phone waits, and reports it once allowed.
        Devices.SetSelectedDevice(id);
        SwitchTab("authoring");
        AuthRetryBtn->hide();
        AuthBackBtn->show();
        return;
    }
    SwitchTab("connecting");
    ConnectLabel->setText(QStringLiteral("Connecting to ") + SelectComboBox->itemText(selected));
    ConfigAndConnect(id);
}

void MainWindow::AuthBackBtnClick()
{
    // Clearing the selection first makes the retry fall back to SingleDevice.
    Devices.SetSelectedDevice("");
    AuthRetryBtnClick();
    SwitchTab("select");
}

void MainWindow::AuthRetryBtnClick()
{
    // Uses the selected phone, or else the tracker's single device. An address with a port is
    // disconnected and connected again, while anything else, even an empty serial, asks adb to
    // reconnect offline devices.
    std::string serial = Devices.SelectedDevice();
    if (serial.empty())
        serial = Devices.SingleDevice();
    const bool isIP = IsIPAndPort(serial);
    // The adb calls run on the worker pool with copies of serial and isIP, so the click returns
    // without waiting for them.
    Workers.Post([serial, isIP] {
        if (isIP) {
            RunShellAdb({"disconnect", serial});
            RunShellAdb({"connect", serial}, kAdbConnectLimit);
        } else {
            RunShellAdb({"reconnect", "offline"});
        }
    });
}

void MainWindow::ConfigAndConnect(const std::string &Serial)
{
    const bool isWiFi = IsIPAndPort(Serial);
    // A network session takes its quality from the Wi-Fi slider and every other session from the
    // USB one; a slider value of 3 gives quality 12 through SessionQuality.
    const QSlider *bar = isWiFi ? WiFiQualityTrackBar : UsbQualityTrackBar;
    Remote.Open(Serial, TurnOffSwitch->isChecked(), SessionQuality(bar->value()), isWiFi);
}

void MainWindow::RegisterDeviceChanges()
{
    Devices.RegisterMsg(
        [this](std::uintptr_t wParam, const DevBroadcastHeader *header) { SendDeviceChange(wParam, header); });
}

void MainWindow::DeviceChanged(std::uintptr_t wParam, const DevBroadcastHeader *header)
{
    Devices.HandleMsg(wParam, header);
}

} // namespace pivrel
