#include "platform/notify/DesktopNotification.h"

#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>

namespace pivrel {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

} // namespace

QDBusMessage NotificationCall(const DesktopNotification &notification)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                                       kService, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's default).
    call << QString::fromStdString(notification.AppName) << 0U << QString()
         << QString::fromStdString(notification.Title) << QString::fromStdString(notification.Body) << QStringList()
         << QVariantMap() << -1;
    return call;
}

void ShowDesktopNotification(const DesktopNotification &notification)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The answer, or the bus's error when no service is there, is not awaited.
    if (bus.isConnected())
        bus.send(NotificationCall(notification));
}

} // namespace pivrel
