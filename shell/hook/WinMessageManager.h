#pragma once

#include "shell/hook/WinMessage.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

namespace pivrel {

// Offered every message of the hooked window before the window's own handling;
// returns true when it handled the message. Leaving a non-zero Result also
// stops the message.
using TWinMessageEvent = std::function<bool(QWidget *hWd, TMessage &Message)>;

// Sees the messages of its owner window first, as an event filter on it:
// every WinMessageEvent, and the window's touch events (WM_TOUCH) and changes
// to or from the maximised state (WM_SYSCOMMAND with SC_MAXIMIZE or
// SC_RESTORE, offered just after the change). A message the handler stops
// never reaches the window's own handling; an unhandled touch goes on to Qt's
// mouse emulation. Created, used and destroyed on the user-interface thread only.
class TWinMessageManager : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error "Owner should be TForm" without an owner and
    // "Duplicated MessageManager" when the owner already has a manager; the
    // partly built manager then leaves the owner's children and hooks nothing.
    // An owner that is not a window hooks nothing and is not listed.
    explicit TWinMessageManager(QObject *AOwner);
    ~TWinMessageManager() override;

    TWinMessageEvent OnWinMessage;

    // The hooked window; null when nothing is hooked.
    QWidget *Handle() const { return FHandle; }
    // True while this manager stands in front of the window's own handling.
    bool IsHooked() const { return FHooked; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Offers the message to the handler; true when it stopped the message.
    bool Offer(TMessage &message);
    bool OfferTouch(QEvent *event);
    bool OfferWindowState(QEvent *event);

    QWidget *FHandle = nullptr;
    // Guard the filter removal: the window may be gone before the manager.
    QPointer<QWidget> FWindow;
    QPointer<QWindow> FNativeWindow; // the native window of FWindow, which sees every touch event
    bool FHooked = false;
};

// Every manager of the process, in the order they were listed; owns none.
// User-interface thread only, so no lock.
class TManagerClass {
public:
    // True when appended; false, list unchanged, when already listed.
    bool Add(TWinMessageManager *P);
    void Remove(TWinMessageManager *P);
    // First listed manager hooking hWd, or null.
    TWinMessageManager *Find(const QWidget *hWd) const;
    std::size_t Count() const { return FList.size(); }

private:
    std::vector<TWinMessageManager *> FList;
};

// Lives for the whole process, so it outlives every manager.
extern TManagerClass Managers;

} // namespace pivrel
