#pragma once

#include "platform/usb/DeviceChange.h"

#include <memory>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace pivrel {

// Watches USB devices being plugged in and out (udev subsystem "usb", device
// type "usb_device") and sends each arrival and removal to a sink as a
// device-change message. Lives on the thread that creates it, which needs a
// running Qt event loop; the sink is called there.
class UsbMonitor {
public:
    // Null when udev or its monitor cannot be set up (no udev, no netlink):
    // the client then simply gets no notifications.
    static std::unique_ptr<UsbMonitor> Create(DeviceChangeSink sink);
    ~UsbMonitor();
    UsbMonitor(const UsbMonitor &) = delete;
    UsbMonitor &operator=(const UsbMonitor &) = delete;

private:
    UsbMonitor(udev *context, udev_monitor *monitor, DeviceChangeSink sink);
    void ReceiveDevice();

    udev *context_;
    udev_monitor *monitor_;
    DeviceChangeSink sink_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace pivrel
