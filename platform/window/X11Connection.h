#pragma once

#include <xcb/xcb.h>

namespace pivrel {

// The X11 connection of the running application under the xcb platform;
// nullptr elsewhere (the offscreen platform, Wayland) or before it exists.
xcb_connection_t *X11Connection();

// The atom of that name, made when missing; XCB_ATOM_NONE when the server refuses.
xcb_atom_t X11Atom(xcb_connection_t *connection, const char *name);

} // namespace pivrel
