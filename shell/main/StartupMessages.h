#pragma once

#include "platform/instance/InstanceGuard.h"
#include "platform/notify/DesktopNotification.h"

class QObject;

namespace pivrel {

// Hands a later client's message to `window` as a window message and returns
// the window's answer. Only the messages a client sends (show, quit) are
// passed on; any other number is answered with 0 and changes nothing.
InstanceGuard::Handler InstanceMessageHandler(QObject *window);

// What an autostarted client tells the user.
DesktopNotification ReadyNotification();

} // namespace pivrel
