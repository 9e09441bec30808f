// What the window does with the session's notifications, and the two adb jobs
// that follow a connected phone's manufacturer.
#include "shell/main/MainWindow.h"

#include "bridge/Devices.h"
#include "platform/threading/WorkerPool.h"
#include "session/RemoteScreen.h"
#include "shell/main/FlowRules.h"
#include "shell/main/ShellAdb.h"

#include <QScreen>
#include <QWindow>

namespace pivrel {

void MainWindow::Connected(const std::string &DeviceName, const std::string &IP)
{
    Devices.RefreshWiFi();
    Devices.SetHasConnection(true);
    FPhoneIP = IP;
    FPhoneName = DeviceName;
    SwitchTab("");
    WiFiDevicesPlaceholder2Panel->show();
    const QString name = QString::fromStdString(DeviceName);
    if (Remote.IsWiFiDevice()) {
        MasterBtn->setText(name + QStringLiteral(" (WiFi)"));
        DisableWiFiBtn->show();
        EnableWiFiBtn->hide();
        WiFiNotFoundLabel->hide();
    } else {
        MasterBtn->setText(name);
        DisableWiFiBtn->hide();
        EnableWiFiBtn->setVisible(!IP.empty());
        WiFiNotFoundLabel->setVisible(IP.empty());
    }
    ShowForm();
    SwitchTab("");
    const std::int32_t localSeq = Remote.SessionSeq();
    Workers.Post([this, localSeq] { ManufacturerCheckJob(localSeq); });
}

// Worker thread.
void MainWindow::ManufacturerCheckJob(std::int32_t localSeq)
{
    const std::string output = RunShellAdb({"-s", Remote.Serial(), "shell", "getprop", "ro.product.manufacturer"}).text;
    if (localSeq != Remote.SessionSeq())
        return;
    if (IsOppoManufacturer(output))
        FIsOppoDevice.store(true);
}

// Network worker thread.
void MainWindow::KeepAliveJob()
{
    if (!Remote.UIAvaliable() || !FIsOppoDevice.load())
        return;
    RunShellAdb({"-s", Remote.Serial(), "shell", "getprop", "ro.product.locale"});
}

void MainWindow::Disconnected(TDisconnectType)
{
    // Whatever ended the session, the window waits for a phone again.
    Devices.SetHasConnection(false);
    FPhoneIP.clear();
    SwitchTab("waiting");
    WiFiDevicesPlaceholder2Panel->hide();
    MasterBtn->setText(QString());
    Devices.Detect();
    FIsOppoDevice.store(false);
}

void MainWindow::ScreenChanged() { Remote.ResizeNavigationBar(); }

void MainWindow::TrimScreen(float width)
{
    const int client = TrimmedClientWidth(width, SidePane::kCollapsedWidth);
    const QScreen *on = screen();
    if (on == nullptr || windowHandle() == nullptr) {
        resize(client, height());
        return;
    }
    // A landscape picture at the window's height can be wider than the screen.
    // The frame's margins come from the window system as they are now: the
    // widget's own copy dates from its last move or resize, which can precede
    // the window manager's frame.
    const QMargins frame = windowHandle()->frameMargins();
    const QRect inner = geometry();
    const QRect area = on->availableGeometry();
    const TrimmedSpan span = BoundTrimmedWindow(client, inner.left() - frame.left(), frame.left() + frame.right(),
                                                area.left(), area.width());
    const int left = span.FrameLeft + frame.left();
    if (left == inner.left())
        resize(span.ClientWidth, inner.height());
    else
        setGeometry(left, inner.top(), span.ClientWidth, inner.height());
}

} // namespace pivrel
