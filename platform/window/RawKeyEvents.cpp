/*
 * Registers itself with the application as a native event filter for its whole lifetime. For each
 * XCB key press or release, it passes the press flag, the X key code and the time stamp to the
 * callback. It never consumes an event, so the toolkit still receives every key.
 */
#include "platform/window/RawKeyEvents.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <utility>

namespace pivrel {

RawKeyEvents::RawKeyEvents(std::function<void(const Event &event)> onEvent) : onEvent_(std::move(onEvent))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

RawKeyEvents::~RawKeyEvents()
{
    // The filter is removed only if the application still exists.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool RawKeyEvents::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client, so clearing it lets those key events count
    // too.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    onEvent_({type == XCB_KEY_PRESS, key->detail, key->time});
    return false;
}

} // namespace pivrel
