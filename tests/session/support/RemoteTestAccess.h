#pragma once

#include "session/RemoteScreen.h"
#include "session/protocol/ControlMsgSerializer.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pivrel {

// Reaches into a session object the way its own tasks would: marks the device
// information as arrived and takes what the input handlers queued, encoded.
class RemoteTestAccess {
public:
    static void Connect(TRemote &remote, std::int32_t width, std::int32_t height)
    {
        remote.FDeviceWidth.store(width);
        remote.FDeviceHeight.store(height);
        remote.FConnected.store(true);
    }

    static void Disconnect(TRemote &remote) { remote.FConnected.store(false); }

    static void SetClipboard(TRemote &remote, std::unique_ptr<Clipboard> clipboard)
    {
        remote.ClipboardService = std::move(clipboard);
    }

    // A message from the phone, as the control socket's receive task hands it on.
    static void ReceiveDeviceMsg(TRemote &remote, Tdevice_msg msg) { remote.ProcessDeviceMsg(std::move(msg)); }

    // Every queued message as upper-case hex bytes separated by spaces, oldest first.
    static std::vector<std::string> TakeMessages(TRemote &remote)
    {
        std::vector<std::string> messages;
        auto buffer = std::make_unique<ControlMsgBuffer>();
        MonitorGuard guard(remote.MsgObj);
        Tcontrol_msg msg;
        while (remote.queue.take(msg)) {
            const std::size_t n = SerializeControlMsg(std::move(msg), *buffer);
            std::string hex;
            for (std::size_t i = 0; i < n; ++i) {
                char byte[4];
                std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", (*buffer)[i]);
                hex += byte;
            }
            messages.push_back(hex);
        }
        return messages;
    }
};

} // namespace pivrel
