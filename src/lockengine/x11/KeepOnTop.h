#pragma once
// Keeps a lock window above every other client's window among the root's
// children, with the lock's own windows above it.
#include <xcb/xcb.h>

#include "core/FunctionRef.h"

namespace lockengine::x11 {

// Which of the lock's own windows are raised above the lock window: all of
// them wherever they stand, or only those already above it.
enum class OwnWindows { All, AlreadyAbove };

// Wanted: every viewable window that `own` does not claim under `lockWindow`,
// and the lock's own windows above it. When a viewable window stands on the
// wrong side, `lockWindow` is raised, then its own windows (bottom to top) of
// `which`. Nothing is sent while the order holds, so two clients raising
// themselves cannot set the caller spinning on its own events. True when
// windows were restacked; the caller flushes.
bool KeepOnTop(xcb_connection_t* c, xcb_window_t root, xcb_window_t lockWindow,
               core::FunctionRef<bool(xcb_window_t)> own, OwnWindows which);

}  // namespace lockengine::x11
