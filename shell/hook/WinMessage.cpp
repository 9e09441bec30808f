#include "shell/hook/WinMessage.h"

#include <QCoreApplication>

namespace pivrel {

WinMessageEvent::WinMessageEvent(const TMessage &message) : QEvent(EventType()), message_(message) {}

QEvent::Type WinMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::span<const TTouchRecord> TouchRecordsOf(const TMessage &message)
{
    if (message.Msg != WM_TOUCH || message.LParam == 0)
        return {};
    return {reinterpret_cast<const TTouchRecord *>(message.LParam), message.WParam};
}

std::intptr_t SendWinMessage(QObject *receiver, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (receiver == nullptr)
        return 0;
    WinMessageEvent event(TMessage{msg, wParam, lParam, 0});
    QCoreApplication::sendEvent(receiver, &event);
    return event.Message().Result;
}

void PostWinMessage(QObject *receiver, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (receiver == nullptr)
        return;
    QCoreApplication::postEvent(receiver, new WinMessageEvent(TMessage{msg, wParam, lParam, 0}));
}

} // namespace pivrel
