#include "platform/window/X11WindowLayer.h"

#include "platform/window/X11Connection.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <vector>

namespace pivrel {
namespace {

// Where a window keeps the state it should have; read again whenever it is shown.
constexpr const char *kAboveProperty = "pivrel.windowLayerAbove";

// EWMH's _NET_WM_STATE client message actions.
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
// The request comes from a normal application.
constexpr std::uint32_t kSourceApplication = 1;

// The state list of a window that is not mapped, with ABOVE added or removed
// and every other state kept.
void WriteStateProperty(xcb_connection_t *connection, xcb_window_t window, bool above)
{
    const xcb_atom_t state = X11Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t aboveAtom = X11Atom(connection, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || aboveAtom == XCB_ATOM_NONE)
        return;
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            atoms.assign(values, values + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
        }
        std::free(reply);
    }
    std::erase(atoms, aboveAtom);
    if (above)
        atoms.push_back(aboveAtom);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
}

// Asks the window manager to change the state of a mapped window.
void SendStateMessage(xcb_connection_t *connection, xcb_window_t window, bool above)
{
    const xcb_atom_t state = X11Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t aboveAtom = X11Atom(connection, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || aboveAtom == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = state;
    message.data.data32[0] = above ? kStateAdd : kStateRemove;
    message.data.data32[1] = aboveAtom;
    message.data.data32[3] = kSourceApplication;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

} // namespace

void X11WindowLayer::SetAbove(QWidget &window, bool above)
{
    xcb_connection_t *connection = X11Connection();
    if (connection == nullptr || !window.isWindow())
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    QWindow *handle = window.windowHandle();
    if (!handle->property(kAboveProperty).isValid())
        handle->installEventFilter(this);
    handle->setProperty(kAboveProperty, above);
    if (handle->isVisible())
        SendStateMessage(connection, id, above);
    else
        WriteStateProperty(connection, id, above);
    xcb_flush(connection);
}

bool X11WindowLayer::eventFilter(QObject *watched, QEvent *event)
{
    // A window's show event comes before its native window is mapped.
    if (event->type() == QEvent::Show) {
        auto *window = qobject_cast<QWindow *>(watched);
        xcb_connection_t *connection = X11Connection();
        if (window != nullptr && connection != nullptr && window->handle() != nullptr) {
            WriteStateProperty(connection, static_cast<xcb_window_t>(window->winId()),
                               window->property(kAboveProperty).toBool());
            xcb_flush(connection);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pivrel
