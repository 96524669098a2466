#pragma once
// Compositing managers start and stop while locked too (a session's own
// start-up, a user's key binding): the owner of _NET_WM_CM_Sn tells whether
// one runs, and XFixes tells of every change of that owner, the end of the
// owner included.
#include <xcb/xcb.h>

#include "core/x11/SelectionWatch.h"

namespace lockengine::x11 {

// Whether the selection `managerAtom` (_NET_WM_CM_Sn) has an owner now.
inline bool CompositingManagerRuns(xcb_connection_t* c, xcb_atom_t managerAtom) {
    return core::x11::SelectionOwned(c, managerAtom);
}

// Watches _NET_WM_CM_Sn: open() asks for XFixes, watch() turns the news of
// the manager's coming and going on or off, and ownerChanged() tells whether
// an event is that news and whether a manager runs now. available() tells
// that XFixes is there: its region requests may be made on the connection.
using CompositingWatch = core::x11::SelectionWatch;

}  // namespace lockengine::x11
