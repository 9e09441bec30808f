// Video side of a session: the device information and the packets read from the video connection.
#include "RemoteScreen.h"

#include "platform/net/TcpConnection.h"
#include "platform/text/Utf8Text.h"
#include "session/video/VideoStreamFormat.h"

#include <array>

namespace pivrel {

void TRemote::InitSession()
{
    // Resetting the paint hold keeps a painting step of the previous session from being released
    // into this one; new steps wait for this session's connect notification.
    Video.InitSession();
    {
        std::lock_guard lock(PaintHoldLock);
        ConnectedQueued = false;
        HeldPaint = nullptr;
    }
    // The frame size stays 1 × 1 until ReadDeviceInfo stores the device's size.
    FDeviceWidth.store(1);
    FDeviceHeight.store(1);
    FRemoteCanvas->SetBitmapSize(1, 1);

    FRunning.store(true);
    FConnected.store(false);
    TunnelForward.store(false);
    StartServerPid.store(0);

    // The input state is reset here on the user-interface thread, the only thread that uses it.
    CSAState = false;
    vfinger_down = false;
    TouchPoints.clear();
    HasMousePoint = false;
    WheelSteps.Reset();
}

bool TRemote::ReadDeviceInfo(SessionContext &context)
{
    // The held reference keeps the connection alive if CloseSockets clears the field during the
    // read; closing it ends the read with a failure.
    const std::shared_ptr<TcpConnection> video = CurrentVideoSocket();
    std::array<std::uint8_t, kDeviceInfoSize> bytes{};
    if (!video || video->ReadExact(bytes) != ReadStatus::Ok)
        return false;
    const std::optional<DeviceInfo> parsed = ParseDeviceInfo(bytes);
    if (!parsed)
        return false;
    const DeviceInfo &info = *parsed;
    // The name is decoded lossily, so malformed UTF-8 still yields a string. It is stored both in
    // the context, for NotifyConnected, and in FDeviceName under SerialObj.
    context.DeviceName =
        DecodeUtf8Lossy(std::span(reinterpret_cast<const std::uint8_t *>(info.Name.data()), info.Name.size()));
    {
        MonitorGuard guard(SerialObj);
        FDeviceName = context.DeviceName;
    }
    FDeviceWidth.store(info.Width);
    FDeviceHeight.store(info.Height);
    Video.PrepareFrameSize(info.Width, info.Height);
    return true;
}

bool TRemote::ReceivePacket(AVPacket &Packet)
{
    const std::shared_ptr<TcpConnection> video = CurrentVideoSocket();
    if (!video)
        return false;
    return ReadVideoPacket(
        [&video](std::uint8_t *data, std::size_t size) {
            return video->ReadSome({data, size});
        },
        Packet);
}

} // namespace pivrel
