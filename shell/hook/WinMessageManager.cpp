#include "shell/hook/WinMessageManager.h"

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
        form->installEventFilter(this);
        FHooked = true;
    }
}

TWinMessageManager::~TWinMessageManager()
{
    if (FHooked && FWindow)
        FWindow->removeEventFilter(this);
    Managers.Remove(this);
}

bool TWinMessageManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FHandle || event->type() != WinMessageEvent::EventType())
        return QObject::eventFilter(watched, event);
    TMessage &incoming = static_cast<WinMessageEvent *>(event)->Message();
    // The handler works on a copy: changed arguments never reach the window's own handling.
    TMessage message{incoming.Msg, incoming.WParam, incoming.LParam, 0};
    const bool handled = OnWinMessage ? OnWinMessage(FHandle, message) : false;
    if (handled || message.Result != 0) {
        incoming.Result = message.Result;
        return true;
    }
    incoming.Result = 0;
    return false;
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
