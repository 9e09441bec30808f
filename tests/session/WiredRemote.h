#pragma once

#include "session/RemoteScreen.h"
#include "session/ui/RemotePanelWidget.h"

#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pivrel::test {

// A session that walks every tunnel port runs adb 35 times or more: a slow or
// sanitized build needs far longer for it than for one session.
inline constexpr std::chrono::seconds kPortWalkBound{120};

// A session object wired to real widgets (a form holding the picture's panel),
// recording its events in the order they arrive. How the phone is reached is
// up to the test (scripted adb, simulated phone behind the real adb).
class WiredRemote {
public:
    WiredRemote();
    // Stops the session and lets its last notifications run while the widgets exist.
    virtual ~WiredRemote();
    WiredRemote(const WiredRemote &) = delete;
    WiredRemote &operator=(const WiredRemote &) = delete;

    // Wait for the n-th OnConnected / OnDisconnected.
    bool WaitConnected(std::size_t count = 1);
    bool WaitDisconnected(std::size_t count = 1, std::chrono::milliseconds bound = std::chrono::seconds(15));
    // Waits until a frame of the given size was painted (a picture that is not all black).
    bool WaitPainted(int width, int height);
    // The painted picture's pixel that shows the phone's pixel (x, y): the
    // picture has the size it is shown at, not the phone's.
    QRgb ShownPixel(int x, int y) const;
    std::optional<TDisconnectType> LastReason() const
    {
        return reasons.empty() ? std::nullopt : std::optional(reasons.back());
    }
    // Every event name ("connected", "screen", "disconnected") in arrival order.
    const std::vector<std::string> &Events() const { return events; }

    QWidget form;
    RemotePanelWidget *panel; // child of form
    TRemote remote;
    std::vector<std::string> events;
    std::vector<TDisconnectType> reasons;
    std::string connectedName;
    std::string connectedIp;
};

} // namespace pivrel::test
