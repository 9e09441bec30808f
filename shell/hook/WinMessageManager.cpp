#include "shell/hook/WinMessageManager.h"

#include "session/input/QtTouchAdapter.h"

#include <QTouchEvent>

#include <algorithm>
#include <stdexcept>

namespace pivrel {

TManagerClass Managers;

TWinMessageManager::TWinMessageManager(QObject *AOwner) : QObject(AOwner)
{
    if (AOwner == nullptr)
        throw std::runtime_error("Owner should be TForm");
    const auto siblings = AOwner->findChildren<TWinMessageManager *>(Qt::FindDirectChildrenOnly);
    for (const TWinMessageManager *other : siblings) {
        if (other != this)
            throw std::runtime_error("Duplicated MessageManager");
    }
    auto *form = qobject_cast<QWidget *>(AOwner);
    if (form == nullptr || !form->isWindow())
        return;
    FHandle = form;
    if (Managers.Add(this)) {
        FWindow = form;
        // Touches on controls that take none go up to the window, and so through the filter.
        form->setAttribute(Qt::WA_AcceptTouchEvents);
        form->installEventFilter(this);
        // Touches are taken where the window system hands them to the window: Qt
        // gives a widget no more of a touch whose first event it refused, while
        // the handler must see every event of every touch.
        form->winId();
        FNativeWindow = form->windowHandle();
        FNativeWindow->installEventFilter(this);
        FHooked = true;
    }
}

TWinMessageManager::~TWinMessageManager()
{
    if (FHooked && FWindow)
        FWindow->removeEventFilter(this);
    if (FNativeWindow)
        FNativeWindow->removeEventFilter(this);
    Managers.Remove(this);
}

bool TWinMessageManager::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // Unhandled, the touch goes on to the widgets and Qt's mouse emulation.
        return watched == FNativeWindow && FNativeWindow != nullptr && OfferTouch(event);
    default:
        break;
    }
    if (watched != FHandle)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowStateChange:
        return OfferWindowState(event);
    default:
        break;
    }
    if (event->type() != WinMessageEvent::EventType())
        return QObject::eventFilter(watched, event);
    TMessage &incoming = static_cast<WinMessageEvent *>(event)->Message();
    // The handler works on a copy: changed arguments never reach the window's own handling.
    TMessage message{incoming.Msg, incoming.WParam, incoming.LParam, 0, incoming.Payload};
    const bool stopped = Offer(message);
    incoming.Result = stopped ? message.Result : 0;
    return stopped;
}

bool TWinMessageManager::Offer(TMessage &message)
{
    const bool handled = OnWinMessage ? OnWinMessage(FHandle, message) : false;
    return handled || message.Result != 0;
}

bool TWinMessageManager::OfferTouch(QEvent *event)
{
    std::vector<TouchRecord> records = pivrel::TouchRecordsOf(*static_cast<QTouchEvent *>(event));
    const std::size_t count = records.size();
    TMessage message{WM_TOUCH, count, 0, 0, std::move(records)};
    if (!Offer(message))
        return false;
    event->accept();
    return true;
}

bool TWinMessageManager::OfferWindowState(QEvent *event)
{
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    const Qt::WindowStates now = FHandle->windowState();
    std::uintptr_t command = 0;
    if (now.testFlag(Qt::WindowMaximized) && !before.testFlag(Qt::WindowMaximized))
        command = SC_MAXIMIZE;
    else if (!now.testFlag(Qt::WindowMaximized) && !now.testFlag(Qt::WindowMinimized) &&
             (before.testFlag(Qt::WindowMaximized) || before.testFlag(Qt::WindowMinimized)))
        command = SC_RESTORE;
    if (command == 0)
        return false;
    TMessage message{WM_SYSCOMMAND, command, 0, 0, {}};
    return Offer(message);
}

bool TManagerClass::Add(TWinMessageManager *P)
{
    if (std::find(FList.begin(), FList.end(), P) != FList.end())
        return false;
    FList.push_back(P);
    return true;
}

void TManagerClass::Remove(TWinMessageManager *P)
{
    const auto it = std::find(FList.begin(), FList.end(), P);
    if (it != FList.end())
        FList.erase(it);
}

TWinMessageManager *TManagerClass::Find(const QWidget *hWd) const
{
    const auto it =
        std::find_if(FList.begin(), FList.end(), [hWd](const TWinMessageManager *m) { return m->Handle() == hWd; });
    return it == FList.end() ? nullptr : *it;
}

} // namespace pivrel
