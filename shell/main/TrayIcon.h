#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <cstdint>

namespace pivrel {

// Mouse messages a tray callback carries in its LParam.
constexpr std::intptr_t WM_LBUTTONUP = 0x202;
constexpr std::intptr_t WM_LBUTTONDBLCLK = 0x203;
constexpr std::intptr_t WM_RBUTTONUP = 0x205;
constexpr std::intptr_t WM_MBUTTONUP = 0x208;

// The one notification-area icon of the process, filled once at start-up.
struct TrayIconData {
    std::uint32_t Id = 1;
    std::uint32_t CallbackMessage = 0; // WM_TRAY_CALLBACK
    QIcon Icon;
    QString Tip; // at most kMaxTipLength characters
    static constexpr int kMaxTipLength = 127;
};

// The record for a window: its icon, the callback message and the tip "Pivrel".
TrayIconData MakeTrayIconData(const QIcon &windowIcon);

// The mouse message of a tray activation: left release for a click, left
// double click, right release for the context request, middle release.
std::intptr_t TrayMouseMessage(QSystemTrayIcon::ActivationReason reason);

// The tray icon of a window. Every activation reaches the window as its tray
// callback message, with the mouse message as LParam, through the window's
// message hook. User-interface thread only.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QWidget *window);

    void Add(const TrayIconData &data);
    void Remove();
    bool IsAdded() const { return icon_->isVisible(); }
    // The activation path, also for tests: no tray host runs offscreen.
    void Activate(QSystemTrayIcon::ActivationReason reason);

private:
    QWidget *window_;
    QSystemTrayIcon *icon_;
    std::uint32_t callbackMessage_ = 0;
};

} // namespace pivrel
