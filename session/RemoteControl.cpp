// Control side of a session: the message queue, the send and receive tasks,
// the device commands.
#include "RemoteScreen.h"

#include "platform/net/TcpConnection.h"
#include "platform/text/Utf8Text.h"
#include "platform/ui/UiThread.h"
#include "session/protocol/ControlMsgSerializer.h"

namespace pivrel {

namespace {
constexpr int kSendWaitMs = 1000;
}

bool TRemote::PushControlMsg(Tcontrol_msg msg)
{
    MonitorGuard guard(MsgObj);
    const bool wasEmpty = queue.is_empty();
    // A refused message is dropped here, its text with it.
    const bool ok = queue.push(std::move(msg));
    // The send task waits only while the queue is empty.
    if (wasEmpty)
        MsgObj.Pulse();
    return ok;
}

void TRemote::DrainQueue()
{
    MonitorGuard guard(MsgObj);
    queue.init();
}

void TRemote::ControlSendLoop()
{
    const std::shared_ptr<TcpConnection> control = CurrentControlSocket();
    if (!control)
        return;
    // Only the bytes each message writes are sent: the buffer's pages stay untouched until used.
    auto buffer = std::make_unique_for_overwrite<ControlMsgBuffer>();
    while (FRunning.load()) {
        MsgObj.Enter();
        while (FRunning.load() && queue.is_empty()) {
            if (MsgObj.Wait(kSendWaitMs))
                break;
        }
        if (!FRunning.load()) {
            MsgObj.Leave();
            return;
        }
        Tcontrol_msg msg;
        const bool took = queue.take(msg);
        MsgObj.Leave();
        if (!took)
            continue;
        const std::size_t size = SerializeControlMsg(std::move(msg), *buffer);
        if (size == 0 || !control->WriteAll(std::span(buffer->data(), size)))
            return;
    }
}

void TRemote::DeviceMsgReceiveLoop()
{
    const std::shared_ptr<TcpConnection> control = CurrentControlSocket();
    if (!control)
        return;
    DeviceMsgReader reader;
    const DeviceMsgHandler handler = [this](Tdevice_msg msg) { ProcessDeviceMsg(std::move(msg)); };
    while (FRunning.load()) {
        const std::ptrdiff_t got = control->ReadSome(reader.FreeSpace());
        if (got <= 0)
            return;
        if (reader.Commit(static_cast<std::size_t>(got), handler) == DeviceMsgReader::ReadOutcome::Broken)
            return;
    }
}

void TRemote::ProcessDeviceMsg(Tdevice_msg msg)
{
    {
        std::lock_guard lock(ClipboardLock);
        const bool queued = PendingClipboard.has_value();
        PendingClipboard = std::move(msg.text);
        if (queued)
            return; // the queued turn takes this newer text
    }
    // The clipboard belongs to the user-interface thread; this task never waits for it.
    QueueToUi([this, alive = std::weak_ptr(AliveToken)] {
        if (!alive.lock())
            return;
        std::optional<std::string> text;
        {
            std::lock_guard lock(ClipboardLock);
            text.swap(PendingClipboard);
        }
        if (text && ClipboardService && ClipboardService->GetText().value_or(std::string()) != *text)
            ClipboardService->SetText(*text);
    });
}

void TRemote::SendKeyCode(Tandroid_keycode keycode)
{
    if (!UIAvaliable())
        return;
    PushControlMsg(Tcontrol_msg::InjectKeycode(AKEY_EVENT_ACTION_DOWN, keycode, 0));
    PushControlMsg(Tcontrol_msg::InjectKeycode(AKEY_EVENT_ACTION_UP, keycode, 0));
}

void TRemote::RotateScreen()
{
    if (UIAvaliable())
        PushControlMsg(Tcontrol_msg::OfType(CONTROL_MSG_TYPE_ROTATE_DEVICE));
}

void TRemote::TurnOffScreen()
{
    if (UIAvaliable())
        PushControlMsg(Tcontrol_msg::SetScreenPowerMode(SCREEN_POWER_MODE_OFF));
}

void TRemote::PowerPress()
{
    if (!UIAvaliable())
        return;
    PushControlMsg(Tcontrol_msg::SetScreenPowerMode(SCREEN_POWER_MODE_NORMAL));
    SendKeyCode(AKEYCODE_POWER);
}

void TRemote::Screenshot()
{
    if (!ClipboardService || !FRemoteCanvas)
        return;
    // The canvas shows the frame at the window's size: the last frame is converted at its own.
    QImage picture = Video.FullSizePicture();
    // Before the first frame: a copy, the bitmap's rows may belong to a video frame.
    ClipboardService->SetImage(picture.isNull() ? FRemoteCanvas->Bitmap().copy() : std::move(picture));
}

void TRemote::PasteText(const std::string &text)
{
    if (UIAvaliable())
        PushControlMsg(Tcontrol_msg::SetClipboard(TextBeforeNul(text), true));
}

} // namespace pivrel
