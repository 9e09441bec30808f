/*
 * Carries TMessage values to Qt objects as a custom event, either synchronously by send or queued
 * by post. Typed payloads are read only when the message number matches.
 */
#include "shell/hook/WinMessage.h"

#include <QCoreApplication>

namespace pivrel {

WinMessageEvent::WinMessageEvent(const TMessage &message) : QEvent(EventType()), message_(message) {}

QEvent::Type WinMessageEvent::EventType()
{
    // Registered on the first call only; the static keeps one type for every event.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::span<const TouchRecord> TouchRecordsOf(const TMessage &message)
{
    const auto *records = std::get_if<std::vector<TouchRecord>>(&message.Payload);
    // Both must hold: a touch payload on another message number gives an empty span.
    if (message.Msg != WM_TOUCH || records == nullptr)
        return {};
    return *records;
}

const DevBroadcastHeader *DeviceHeaderOf(const TMessage &message)
{
    return message.Msg == WM_DEVICECHANGE ? std::get_if<DevBroadcastHeader>(&message.Payload) : nullptr;
}

std::intptr_t SendWinMessage(QObject *receiver, TMessage message)
{
    if (receiver == nullptr)
        return 0;
    message.Result = 0;
    WinMessageEvent event(message);
    // sendEvent delivers before returning, so the event on the stack can be read afterwards for
    // the receiver's answer.
    QCoreApplication::sendEvent(receiver, &event);
    return event.Message().Result;
}

std::intptr_t SendWinMessage(QObject *receiver, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    return SendWinMessage(receiver, TMessage{msg, wParam, lParam, 0, {}});
}

void PostWinMessage(QObject *receiver, TMessage message)
{
    if (receiver == nullptr)
        return;
    message.Result = 0;
    // Qt's queue takes ownership of the heap event and deletes it after delivery.
    QCoreApplication::postEvent(receiver, new WinMessageEvent(message));
}

void PostWinMessage(QObject *receiver, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    PostWinMessage(receiver, TMessage{msg, wParam, lParam, 0, {}});
}

} // namespace pivrel
