#pragma once

#include <QDBusMessage>

#include <string>

namespace pivrel {

// A short desktop notification, shown by the session's notification service.
struct DesktopNotification {
    std::string AppName;
    std::string Title;
    std::string Body;
};

// The org.freedesktop.Notifications call that presents `notification`.
QDBusMessage NotificationCall(const DesktopNotification &notification);

// Presents `notification` without waiting for an answer; with no session bus
// or no notification service nothing happens.
void ShowDesktopNotification(const DesktopNotification &notification);

} // namespace pivrel
