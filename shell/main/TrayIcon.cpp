/*
 * Wraps a QSystemTrayIcon so that each activation is sent to the window as its tray callback
 * message, with the mouse message as LParam, and builds the icon's record. Add must run before
 * activations reach the window, since callbackMessage_ starts at 0 and blocks forwarding until
 * then.
 */
#include "shell/main/TrayIcon.h"

#include "shell/hook/WinMessage.h"

#include <QWidget>

namespace pivrel {

TrayIconData MakeTrayIconData(const QIcon &windowIcon)
{
    TrayIconData data;
    data.CallbackMessage = WM_TRAY_CALLBACK;
    data.Icon = windowIcon;
    // left() caps the tip at kMaxTipLength characters; a shorter tip is kept whole.
    data.Tip = QStringLiteral("Pivrel").left(TrayIconData::kMaxTipLength);
    return data;
}

std::intptr_t TrayMouseMessage(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return WM_LBUTTONUP;
    case QSystemTrayIcon::DoubleClick:
        return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Context:
        return WM_RBUTTONUP;
    case QSystemTrayIcon::MiddleClick:
        return WM_MBUTTONUP;
    // Unknown, like any reason not listed, gives 0.
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

TrayIcon::TrayIcon(QWidget *window) : QObject(window), window_(window), icon_(new QSystemTrayIcon(this))
{
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::Activate);
}

void TrayIcon::Add(const TrayIconData &data)
{
    callbackMessage_ = data.CallbackMessage;
    icon_->setIcon(data.Icon);
    icon_->setToolTip(data.Tip);
    icon_->show();
}

void TrayIcon::Remove() { icon_->hide(); }

void TrayIcon::Activate(QSystemTrayIcon::ActivationReason reason)
{
    if (callbackMessage_ != 0)
        SendWinMessage(window_, callbackMessage_, 0, TrayMouseMessage(reason));
}

} // namespace pivrel
