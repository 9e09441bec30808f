/*
 * Asks the X server for the window's geometry to learn its root window and matches that root
 * against the setup's screen list to find the screen number. It then looks up the _NET_WM_CM_S<n>
 * selection of that screen and checks whether anyone owns it. Every failure along the way answers
 * true, so a caller assumes compositing whenever it cannot tell.
 */
#include "platform/window/Compositing.h"

#include "platform/window/X11Connection.h"

#include <QWidget>

#include <cstdlib>
#include <string>

namespace pivrel {

namespace {

// The number of the X screen whose root window is root; 0 when none matches.
int ScreenNumber(xcb_connection_t *connection, xcb_window_t root)
{
    // Screens are counted in the order the server's setup lists them.
    int number = 0;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem != 0;
         xcb_screen_next(&screen), ++number)
        if (screen.data->root == root)
            return number;
    // An unmatched root falls back to screen 0.
    return 0;
}

} // namespace

bool CompositingManagerRuns(QWidget &window)
{
    xcb_connection_t *connection = X11Connection();
    if (connection == nullptr)
        return true;
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(window.winId())), nullptr);
    if (geometry == nullptr)
        return true;
    const int screen = ScreenNumber(connection, geometry->root);
    std::free(geometry);
    // For example, screen 1 gives the selection name "_NET_WM_CM_S1".
    const xcb_atom_t selection = X11Atom(connection, ("_NET_WM_CM_S" + std::to_string(screen)).c_str());
    if (selection == XCB_ATOM_NONE)
        return true;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A failed owner query counts as owned, like the other failures.
    const bool owned = owner == nullptr || owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

} // namespace pivrel
