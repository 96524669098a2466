#pragma once
// Compositing managers start and stop while locked too (a session's own
// start-up, a user's key binding): the owner of _NET_WM_CM_Sn tells whether
// one runs, and XFixes tells of every change of that owner, the end of the
// owner included.
#include <xcb/xcb.h>

#include <cstdint>

namespace lockengine::x11 {

// Whether the selection `managerAtom` (_NET_WM_CM_Sn) has an owner now.
bool CompositingManagerRuns(xcb_connection_t* c, xcb_atom_t managerAtom);

class CompositingWatch {
public:
    // Asks for XFixes 2 on `c`, once; false when the server has none, and
    // then nothing is watched.
    bool open(xcb_connection_t* c);
    // XFixes is there: its region requests may be made on the connection.
    bool available() const { return firstEvent_ != 0; }
    // Owner changes of `managerAtom` on `root` come as events, or stop.
    void watch(xcb_window_t root, xcb_atom_t managerAtom, bool on);
    // True when `event` is an owner change; `*runs` then says whether a
    // manager owns the selection now.
    bool ownerChanged(const xcb_generic_event_t* event, bool* runs) const;

private:
    xcb_connection_t* c_ = nullptr;
    uint8_t firstEvent_ = 0;  // 0: no XFixes, no watching
};

}  // namespace lockengine::x11
