#pragma once
// Asking the X server: the screen a connection was opened for, atoms, and
// the mark that keeps a lock window opaque under a compositing manager.
#include <xcb/xcb.h>

namespace lockengine::x11 {

// The screen numbered `number` of the connection's server (the first when
// there are fewer).
xcb_screen_t* ScreenOf(xcb_connection_t* c, int number);

// The atom of `name`, made if need be; XCB_NONE when the server gave none.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name);

// _NET_WM_CM_Sn, whose owner is the compositing manager of screen n.
xcb_atom_t CompositingManagerAtom(xcb_connection_t* c, int screenNumber);

// A compositing manager may be told to show windows without the focus
// translucent (picom's inactive-opacity): `window` says it is fully opaque.
// `opacityAtom` is _NET_WM_WINDOW_OPACITY; nothing is sent without it.
void MarkOpaque(xcb_connection_t* c, xcb_window_t window, xcb_atom_t opacityAtom);

// An input-only override-redirect window of one pixel, unmapped: mapped or
// not, nothing shows. Grabs are made on it.
xcb_window_t CreateGrabWindow(xcb_connection_t* c, xcb_window_t root, uint32_t eventMask);

}  // namespace lockengine::x11
