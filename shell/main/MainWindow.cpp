#include "shell/main/MainWindow.h"

#include "session/RemoteScreen.h"
#include "session/input/QtKeyAdapter.h"
#include "session/ui/RemotePanelWidget.h"
#include "shell/hook/WinMessageManager.h"
#include "shell/main/BrandGuide.h"
#include "shell/main/KeyRouting.h"
#include "shell/main/NetworkDevicePanel.h"
#include "shell/main/ProcessActions.h"
#include "shell/main/TrayIcon.h"
#include "shell/main/UpdateCheck.h"
#include "shell/main/WebPageButtons.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace pivrel {

MainWindow::MainWindow(ZOrder &zorder, ClientConfig &config, TDevices &devices, TRemote &remote, WorkerPool &workers,
                       QWidget *parent)
    : TMainForm(zorder, parent), Devices(devices), Remote(remote), Workers(workers), FZOrder(zorder),
      FTrayIcon(new TrayIcon(this)), Actions(&SystemProcessActions())
{
    AboutSettingsInfoLabel->setText(AboutSettingsInfoLabel->text() + QStringLiteral(" " PIVREL_VERSION));
    OnKeyDown = [this](QKeyEvent *event) { FormKey(*event); };
    OnKeyUp = [this](QKeyEvent *event) { FormKey(*event); };
    FKeyRouter = new WindowKeyRouter(
        *this, [&remote = Remote] { return remote.UIAvaliable(); },
        [this](const QString &text, Qt::KeyboardModifiers modifiers) {
            for (const KeyStroke &s : KeyStrokesOfCommittedText(text, modifiers))
                Remote.KeyAction(s.down, s.key, s.keyChar, s.shift);
        },
        // A key without code or character: it sends nothing, yet is another key.
        [&remote = Remote] { remote.KeyAction(false, 0, 0, ShiftState()); });
    QCoreApplication::instance()->installEventFilter(FKeyRouter);
    // Clicking the picture gives it the focus, so an input method has a control to commit its text to.
    RemoteCanvas->setAttribute(Qt::WA_InputMethodEnabled);
    RemoteCanvas->setFocusPolicy(Qt::ClickFocus);
    BindButtons();
    BindWindowBehaviour();
    // The session paints into the mirroring page and sizes its navigation bar with this window.
    BindRemotePanel(Remote, *this, *RemotePanel);
    FNetworkDevicePanel = new NetworkDevicePanel(NetworkDevicePanelControlsOf(*this), FPhoneName, FPhoneIP, config,
                                                 Devices, Remote, Workers, this);
}

BrandGuideControls MainWindow::ControlsForBrandGuide() const { return BrandGuideControlsOf(*this); }

UpdateCheckControls MainWindow::ControlsForUpdateCheck()
{
    UpdateCheckControls controls = UpdateCheckControlsOf(*this);
    controls.ShowDialog = [this] { ShowDialog(); };
    controls.HideDialog = [this] { HideDialog(); };
    return controls;
}

WebPageControls MainWindow::ControlsForWebPages() const { return WebPageControlsOf(*this); }

// The tray menu's open and close reach this window's members; none may arrive
// while its children go.
MainWindow::~MainWindow() { RightMenuPopup->disconnect(this); }

void MainWindow::StopKeyRouting() { delete FKeyRouter.data(); }

void MainWindow::ShowForm()
{
    show();
    raise();
    activateWindow();
}

void MainWindow::InstallMessageHook()
{
    auto *manager = new TWinMessageManager(this);
    manager->OnWinMessage = [this](QWidget *hWd, TMessage &message) { return WndProc(hWd, message); };
}

bool MainWindow::WndProc(QWidget *, TMessage &Message)
{
    Message.Result = 0;
    switch (Message.Msg) {
    case WM_TOUCH:
        return Remote.SendTouch(TouchRecordsOf(Message));
    case WM_DEVICECHANGE:
        DeviceChanged(Message.WParam, DeviceHeaderOf(Message));
        return false;
    case WM_SYSCOMMAND:
        // The hook offers maximise and restore just after the change; the z-order follows it.
        if ((Message.WParam & 0xFFF0) == SC_MAXIMIZE)
            SetTopMost(true);
        else if ((Message.WParam & 0xFFF0) == SC_RESTORE)
            SetTopMost(false);
        return false;
    case WM_TRAY_CALLBACK:
        TrayCallback(Message.LParam);
        return false;
    case WM_SHOW_CLIENT:
        ShowForm();
        return false;
    case WM_QUIT_CLIENT:
        QuitClient();
        return true;
    default:
        return false;
    }
}

void MainWindow::SendDeviceChange(std::uintptr_t wParam, const DevBroadcastHeader *header)
{
    TMessage message{WM_DEVICECHANGE, wParam, 0, 0, {}};
    if (header != nullptr)
        message.Payload = *header;
    SendWinMessage(this, std::move(message));
}

void MainWindow::FormKey(const QKeyEvent &event)
{
    for (const KeyStroke &s : FHeldKeys.StrokesOf(event))
        Remote.KeyAction(s.down, s.key, s.keyChar, s.shift);
}

void MainWindow::changeEvent(QEvent *event)
{
    TMainForm::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow())
        return;
    // Its releases now go to whichever window has the focus.
    for (const KeyStroke &s : FHeldKeys.ReleaseAll())
        Remote.KeyAction(s.down, s.key, s.keyChar, s.shift);
}

} // namespace pivrel
