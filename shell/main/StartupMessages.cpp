/*
 * Passes a later client's show or quit message on to the main window, and gives the autostart
 * notification.
 */
#include "shell/main/StartupMessages.h"

#include "shell/hook/WinMessage.h"

#include <QPointer>

namespace pivrel {

InstanceGuard::Handler InstanceMessageHandler(QObject *window)
{
    // The QPointer turns a destroyed window into a plain 0 answer.
    return [target = QPointer<QObject>(window)](std::uint32_t msg) -> std::intptr_t {
        if (target.isNull() || (msg != WM_SHOW_CLIENT && msg != WM_QUIT_CLIENT))
            return 0;
        return SendWinMessage(target.data(), msg);
    };
}

DesktopNotification ReadyNotification() { return {"Pivrel", "Pivrel", "Ready to connect"}; }

} // namespace pivrel
