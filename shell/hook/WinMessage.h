#pragma once

#include <QEvent>

#include "platform/usb/DeviceChange.h"
#include "session/input/TouchRecord.h"

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

class QObject;

namespace pivrel {

// What a message carries beyond its two numbers, by value, so that a posted
// message keeps it: the contacts of WM_TOUCH, the header of WM_DEVICECHANGE.
using MessagePayload = std::variant<std::monostate, std::vector<TouchRecord>, DevBroadcastHeader>;

// A message of the main window: number, two arguments, payload and the answer.
// Messages travel as WinMessageEvent through the owner's event queue.
struct TMessage {
    std::uint32_t Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
    MessagePayload Payload;
};

constexpr std::uint32_t WM_USER = 0x400;
// The client's own messages.
constexpr std::uint32_t WM_TRAY_CALLBACK = WM_USER + 0x01;
constexpr std::uint32_t WM_SHOW_CLIENT = WM_USER + 0x02;
constexpr std::uint32_t WM_QUIT_CLIENT = WM_USER + 0x03;
// USB arrival or removal (WM_DEVICECHANGE) comes from platform/usb/DeviceChange.h.
// Qt events of the window offered as messages (see TWinMessageManager):
// touch contacts, WParam the record count, the records in Payload;
constexpr std::uint32_t WM_TOUCH = 0x240;
// maximise and restore, WParam the command.
constexpr std::uint32_t WM_SYSCOMMAND = 0x112;
constexpr std::uintptr_t SC_MAXIMIZE = 0xF030;
constexpr std::uintptr_t SC_RESTORE = 0xF120;

// Carries one message to a widget. The receiver (a hook or the widget's own
// event()) writes its answer into Message().Result.
class WinMessageEvent : public QEvent {
public:
    explicit WinMessageEvent(const TMessage &message);
    static QEvent::Type EventType();

    TMessage &Message() { return message_; }
    const TMessage &Message() const { return message_; }

private:
    TMessage message_;
};

// The contacts a WM_TOUCH message carries; empty for any other message.
std::span<const TouchRecord> TouchRecordsOf(const TMessage &message);
// The header a WM_DEVICECHANGE message carries; null when it has none.
const DevBroadcastHeader *DeviceHeaderOf(const TMessage &message);

// Delivers the message at once, on the receiver's thread (the caller's), and
// returns the answer, as a synchronous send does.
std::intptr_t SendWinMessage(QObject *receiver, TMessage message);
std::intptr_t SendWinMessage(QObject *receiver, std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
// Queues the message to the receiver's thread and returns at once; the answer is dropped.
void PostWinMessage(QObject *receiver, TMessage message);
void PostWinMessage(QObject *receiver, std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

} // namespace pivrel
