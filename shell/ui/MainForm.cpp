/*
 * Sets up the main window and passes its Qt events to the callbacks that are assigned. A key event
 * reaches the base handler only when no callback is set. At its first show the window is centred
 * on the primary screen. Device-row calls go to the list box, and ZOrder decides whether the main
 * window or the floating icon stays on top.
 */
#include "shell/ui/MainForm.h"

#include "shell/ui/DarkSkin.h"
#include "shell/ui/DeviceListBox.h"
#include "shell/ui/LayoutKit.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/Switch.h"
#include "shell/ui/ZOrder.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace pivrel {

// isHidden reads the widget's own flag, while isVisible is false whenever any parent is hidden.
bool OwnVisible(const QWidget *control) { return control != nullptr && !control->isHidden(); }

TMainForm::TMainForm(ZOrder &zorder, QWidget *parent) : QWidget(parent), zorder_(zorder)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Pivrel"));
    setWindowIcon(Icon("pivrel"));
    setStyleSheet(DarkStyleSheet());
    resize(kClientWidth, kClientHeight);
    BuildMainPanel(this, *this);
}

TMainForm::~TMainForm()
{
    if (OnDestroy)
        OnDestroy();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown)
        OnKeyDown(event);
    else
        QWidget::keyPressEvent(event);
}

void TMainForm::keyReleaseEvent(QKeyEvent *event)
{
    if (OnKeyUp)
        OnKeyUp(event);
    else
        QWidget::keyReleaseEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Placed only at the first show, so a window the user has moved keeps its place when shown
    // again.
    if (placed_)
        return;
    placed_ = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // frameGeometry includes the window frame, so the whole window is centred in the available
        // area, not just its client area.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainForm::ShowDialog() { DialogPanel->show(); }

void TMainForm::HideDialog()
{
    // The overlay stays up while either panel's own flag is set, so hiding one dialog does not
    // drop another that is still waiting.
    if (!OwnVisible(FirstTimePanel) && !OwnVisible(UpdatePanel))
        DialogPanel->hide();
}

void TMainForm::AddListItem(const std::string &IP, bool isOnline, const std::string &Name)
{
    WiFiDevicesListBox->AddListItem(IP, isOnline, Name);
}

void TMainForm::RemoveListItem(const std::string &IP) { WiFiDevicesListBox->RemoveListItem(IP); }

void TMainForm::UpdateRowStates(const std::vector<std::string> &PhoneIds, const std::string &SessionSerial)
{
    WiFiDevicesListBox->ApplyPhoneIds(PhoneIds, SessionSerial);
}

void TMainForm::SetTopMost(bool isMax)
{
    if (StayOnTopSwitch->isChecked() && !isMax) {
        zorder_.SetTopmost(this, true);
        return;
    }
    zorder_.SetTopmost(this, false);
    // floatForm_ is a QPointer, so it reads null once the floating icon is deleted, and the call
    // is then skipped.
    if (floatForm_)
        zorder_.SetTopmost(floatForm_, true);
}

} // namespace pivrel
