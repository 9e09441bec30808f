/*
 * Create builds a udev context and a netlink monitor that sees only USB devices, and returns null
 * if any step fails. The instance then watches the monitor's descriptor with a QSocketNotifier, so
 * each readable event runs ReceiveDevice, which reads one device and forwards its action to the
 * sink. The destructor drops the notifier before releasing the monitor and the context.
 */
#include "UsbMonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

namespace pivrel {

std::unique_ptr<UsbMonitor> UsbMonitor::Create(DeviceChangeSink sink)
{
    udev *context = udev_new();
    if (!context)
        return nullptr;
    udev_monitor *monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
        // Any failure releases what was already made, so a failed Create leaves nothing open.
        udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::unique_ptr<UsbMonitor>(new UsbMonitor(context, monitor, std::move(sink)));
}

UsbMonitor::UsbMonitor(udev *context, udev_monitor *monitor, DeviceChangeSink sink)
    : context_(context), monitor_(monitor), sink_(std::move(sink)),
      notifier_(std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor), QSocketNotifier::Read))
{
    // The notifier is also the connection's context object, so the connection ends when notifier_
    // is destroyed.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { ReceiveDevice(); });
}

UsbMonitor::~UsbMonitor()
{
    // The notifier stops watching the descriptor before the monitor that owns it is released.
    notifier_.reset();
    udev_monitor_unref(monitor_);
    udev_unref(context_);
}

void UsbMonitor::ReceiveDevice()
{
    // Each activation reads one pending device; null means nothing could be read, and the call
    // returns.
    udev_device *device = udev_monitor_receive_device(monitor_);
    if (!device)
        return;
    const char *action = udev_device_get_action(device);
    // Devices without an action are not forwarded.
    if (action)
        SendDeviceChange(sink_, action);
    // The device reference is released whether or not it was forwarded.
    udev_device_unref(device);
}

} // namespace pivrel
