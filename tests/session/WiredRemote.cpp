/*
 * Builds a 400 x 700 form holding the remote panel, binds the session to it, and records
 * OnConnected, OnDisconnected and OnScreenChanged as named events. The Wait helpers poll these
 * records or the canvas through WaitUntil, which keeps queued notifications flowing while waiting.
 */
#include "WiredRemote.h"

#include "session/ui/RemoteCanvasWidget.h"
#include "session/video/PictureSize.h"
#include "tests/session/SessionTestSupport.h"

#include <QLayout>

#include <algorithm>

namespace pivrel::test {

// The panel is created with form as its parent, and form is declared before panel, so form exists
// here and later deletes the panel.
WiredRemote::WiredRemote() : panel(new RemotePanelWidget(&form))
{
    form.resize(400, 700);
    panel->resize(400, 700);
    // The image control gets its size now, shown or not: pictures are converted to it.
    panel->layout()->activate();
    BindRemotePanel(remote, form, *panel);
    // connectedName and connectedIp hold only the latest connection's values.
    remote.OnConnected = [this](const std::string &name, const std::string &ip) {
        events.emplace_back("connected");
        connectedName = name;
        connectedIp = ip;
    };
    remote.OnDisconnected = [this](TDisconnectType reason) {
        events.emplace_back("disconnected");
        reasons.push_back(reason);
    };
    remote.OnScreenChanged = [this] { events.emplace_back("screen"); };
}

WiredRemote::~WiredRemote()
{
    remote.Stop();
    // A predicate that never holds turns this into a 20 ms event pump.
    WaitUntil([] { return false; }, std::chrono::milliseconds(20));
}

bool WiredRemote::WaitConnected(std::size_t count)
{
    // Counts "connected" entries, so WaitConnected(2) waits for a second session opened on the
    // same harness.
    return WaitUntil([&] { return std::count(events.begin(), events.end(), "connected") >= static_cast<long>(count); });
}

bool WiredRemote::WaitDisconnected(std::size_t count, std::chrono::milliseconds bound)
{
    // Counts reasons rather than events, so each OnDisconnected counts exactly once.
    return WaitUntil([&] { return reasons.size() >= count; }, bound);
}

bool WiredRemote::WaitPainted(int width, int height)
{
    return WaitUntil([&] {
        const QImage &bitmap = panel->Canvas()->Bitmap();
        const QSize area = panel->Canvas()->AreaPixels();
        // The device size must match, and the bitmap must match the size the frame is fitted to in
        // the canvas area, before any pixels are sampled.
        const PictureSize shown = FitPicture({width, height}, {area.width(), area.height()}).Size();
        if (remote.DeviceWidth() != width || remote.DeviceHeight() != height || bitmap.width() != shown.Width ||
            bitmap.height() != shown.Height)
            return false;
        // Sized but still black: no frame painted yet.
        for (int y = 0; y < bitmap.height(); y += 7)
            for (int x = 0; x < bitmap.width(); x += 7)
                if ((bitmap.pixel(x, y) & 0xFFFFFF) != 0)
                    return true;
        return false;
    });
}

QRgb WiredRemote::ShownPixel(int x, int y) const
{
    const QImage &bitmap = panel->Canvas()->Bitmap();
    // max(1, …) keeps the division defined before the device size is known. For example, x = 50 on
    // a 100-wide phone in a 350-wide bitmap gives column 175.
    const int width = std::max(1, remote.DeviceWidth());
    const int height = std::max(1, remote.DeviceHeight());
    return bitmap.pixel(std::clamp(x * bitmap.width() / width, 0, bitmap.width() - 1),
                        std::clamp(y * bitmap.height() / height, 0, bitmap.height() - 1));
}

} // namespace pivrel::test
