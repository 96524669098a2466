#pragma once
// Who owns an X selection, and news of every change of its owner. Desktop
// parts announce themselves by owning a selection of the screen: a
// compositing manager _NET_WM_CM_Sn, a system tray _NET_SYSTEM_TRAY_Sn.
// XFixes tells of each new owner and of an owner's end, its window destroyed
// or its client gone. Plain C++ and xcb: the lock keeper uses it as well.
#include <xcb/xcb.h>

#include <cstdint>

namespace core::x11 {

// The atom of `prefix` followed by the screen's number ("_NET_WM_CM_S0"),
// made if need be; XCB_NONE when the server gave none.
xcb_atom_t ScreenSelectionAtom(xcb_connection_t* c, const char* prefix, int screenNumber);

// The window that owns `selection` now, or XCB_NONE.
xcb_window_t SelectionOwner(xcb_connection_t* c, xcb_atom_t selection);
// Whether `selection` has an owner now.
bool SelectionOwned(xcb_connection_t* c, xcb_atom_t selection);

class SelectionWatch {
public:
    // Asks for XFixes 2 on `c`, once; false when the server has none, and
    // then nothing is watched.
    bool open(xcb_connection_t* c);
    // XFixes is there: its other requests may be made on the connection too.
    bool available() const { return firstEvent_ != 0; }
    // Owner changes of `selection` on `root` come as events, or stop. One
    // selection at a time: the last one turned on.
    void watch(xcb_window_t root, xcb_atom_t selection, bool on);
    // True when `event` is an owner change of the watched selection; `*owned`
    // then says whether it has an owner now, and `*owner` (if given) which
    // window owns it, or XCB_NONE. Other selections' news on the same
    // connection (a clipboard's, say) is not the watch's.
    bool ownerChanged(const xcb_generic_event_t* event, bool* owned, xcb_window_t* owner = nullptr) const;

private:
    xcb_connection_t* c_ = nullptr;
    uint8_t firstEvent_ = 0;  // 0: no XFixes, no watching
    xcb_atom_t selection_ = XCB_NONE;
};

}  // namespace core::x11
