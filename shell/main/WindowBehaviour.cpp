// The main window as a window of the desktop: closing only hides it, the tray
// icon and its menu, the floating icon's mouse, the settings panel and its
// switches, and the ways the client ends.
#include "shell/main/MainWindow.h"

#include "bridge/ProcessRoutines.h"
#include "session/RemoteScreen.h"
#include "shell/main/FloatIconMouse.h"
#include "shell/main/MenuPlacement.h"
#include "shell/main/ProcessActions.h"
#include "shell/main/TrayIcon.h"
#include "shell/ui/FloatForm.h"
#include "shell/ui/PictureBox.h"
#include "shell/ui/ZOrder.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace pivrel {
namespace {

// Smallest size the user can give the main window, in device-independent
// pixels; the window system scales it to the display, as the system scale would.
constexpr QSize kMinimumSize(360, 600);

// The scale of the menu's panel at a screen point. Qt's screen coordinates are
// already device-independent on every display, as the panel's size is, so the
// two compare without a factor.
double GetMouseScreenScale(QPoint) { return 1.0; }

} // namespace

void MainWindow::BindWindowBehaviour()
{
    // A hint to the window system only: it bounds the user's sizing, while the
    // program itself may still trim the window narrower to fit a phone's picture.
    create();
    windowHandle()->setMinimumSize(kMinimumSize);

    OnCloseQuery = [this](bool &CanClose) {
        CanClose = true;
        if (isVisible()) {
            hide();
            CanClose = false;
        }
    };
    OnResize = [this] { Remote.ResizeNavigationBar(); };

    const auto onClick = [this](QAbstractButton *button, auto action) {
        connect(button, &QAbstractButton::clicked, this, action);
    };
    onClick(ShowFormMenuBtn, [this] { ShowForm(); });
    onClick(SettingsMenuBtn, [this] {
        ShowForm();
        SettingsBtnClick();
    });
    onClick(ExitMenuBtn, [this] { ForceClose(); });
    onClick(SettingsBtn, [this] { SettingsBtnClick(); });
    onClick(SettingsBackBtn, [this] { SettingsBackBtnClick(); });
    onClick(KillAdbBtn, [this] { Actions->KillProcessByName("adb"); });
    onClick(StayOnTopSwitch, [this] { SetTopMost(isMaximized()); });
    onClick(ShowFloatingIconSwitch, [this] {
        if (FFloatForm != nullptr)
            FFloatForm->setVisible(ShowFloatingIconSwitch->isChecked());
    });

    // While the menu is open it must stay above the floating icon.
    connect(RightMenuPopup, &Popup::Opened, this, [this] {
        if (FFloatForm != nullptr)
            FZOrder.SetTopmost(FFloatForm, false);
    });
    connect(RightMenuPopup, &Popup::Closed, this, [this] {
        if (FFloatForm != nullptr)
            FZOrder.SetTopmost(FFloatForm, true);
    });
}

void MainWindow::AttachFloatForm(TFloatForm &floatForm)
{
    FFloatForm = &floatForm;
    SetFloatForm(&floatForm);
    auto *mouse = new FloatIconMouse(floatForm.FloatImage);
    mouse->OnRightButton = [this] { PopupMenu(); };
    mouse->OnDoubleClick = [this] { ShowForm(); };
    // Qt's own quit would first ask this window to close, which only hides it
    // and so can cancel the quit: the floating icon takes the exit path itself.
    floatForm.OnClose = [window = QPointer<MainWindow>(this)] {
        if (window)
            window->ForceClose();
    };
}

void MainWindow::AddTrayIcon() { FTrayIcon->Add(MakeTrayIconData(windowIcon())); }

void MainWindow::PopupMenu()
{
    const QPointF P = QCursor::pos();
    const QPoint Pr = P.toPoint();
    const double scale = GetMouseScreenScale(Pr);
    const QScreen *screen = QGuiApplication::screenAt(Pr);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect W = screen != nullptr ? screen->availableGeometry() : QRect(Pr, RightMenuPanel->size());
    RightMenuPopup->SetPlacementRectangle(MenuPlacement(P, W, RightMenuPanel->size(), scale));
    RightMenuPopup->Open();
}

void MainWindow::TrayCallback(std::intptr_t mouseMessage)
{
    switch (mouseMessage) {
    case WM_LBUTTONDBLCLK:
        ShowForm();
        break;
    case WM_LBUTTONUP:
        RightMenuPopup->ClosePopup();
        break;
    case WM_RBUTTONUP:
        PopupMenu();
        break;
    default:
        break;
    }
}

void MainWindow::SettingsBtnClick()
{
    Remote.SetPauseRender(true);
    MultiView->HideMaster();
    MultiView->hide();
    SettingsPanel->show();
}

void MainWindow::SettingsBackBtnClick()
{
    Remote.SetPauseRender(false);
    MultiView->show();
    SettingsPanel->hide();
}

void MainWindow::ForceClose()
{
    // A running session ends first, so the phone keeps no tunnel and no server
    // of ours; its adb commands are bounded, so a wedged adb cannot hold the exit.
    Remote.Stop();
    RightMenuPopup->ClosePopup();
    if (OnWriteConfig)
        OnWriteConfig();
    FTrayIcon->Remove();
    // The program folder's adb is the client's own. One found elsewhere (the
    // system's) may serve the user's other work: only what the client started ends.
    const std::string adb = ProgramPath("adb");
    if (!adb.empty() && adb == AppPath() + "adb")
        Actions->KillProcessByPath(adb);
    else
        Actions->KillStartedProcessesByPath(adb);
    Actions->ExitProcess();
}

void MainWindow::QuitClient()
{
    RightMenuPopup->ClosePopup();
    FTrayIcon->Remove();
    Actions->ExitProcess();
}

} // namespace pivrel
