#pragma once
// Windows another client makes inside the lock's own. X lets any client
// create a child of any window, and a child is drawn over its parent: one
// made inside the keeper's cover, the composite overlay or the lock screen
// would show over the lock, and stay. Whoever holds those windows watches
// their children (SubstructureNotify) and destroys each that is not of the
// lock as it is made and whenever it is mapped. Destroyed, not unmapped: its
// client could map it again at once, as often as it likes, and X lets any
// client destroy any window.
#include <xcb/xcb.h>

#include <cstdint>

#include "core/FunctionRef.h"

namespace lockengine::x11 {

// The resource ids one connection makes: its base, with bits of its mask.
struct ClientIds {
    std::uint32_t base = 0, mask = 0;
    static ClientIds Of(xcb_connection_t* c);
    // Never while nothing is known (a mask of 0).
    bool made(std::uint32_t id) const { return mask && (id & ~mask) == (base & ~mask); }
};

// A child made, or mapped, inside a window whose children are watched: for a
// CreateNotify, and for a MapNotify reported to the child's parent, the
// child, with its parent in `*parent`; XCB_NONE for any other event (a
// window's own MapNotify included).
xcb_window_t ChildShown(const xcb_generic_event_t* e, xcb_window_t* parent);

// Destroys every child of `parent` that `keep` does not claim, for children
// made before the watch began. True when one was destroyed; the caller
// flushes.
bool DestroyForeignChildren(xcb_connection_t* c, xcb_window_t parent, core::FunctionRef<bool(xcb_window_t)> keep);

}  // namespace lockengine::x11
