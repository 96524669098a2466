#pragma once
// The composite overlay: above every window any client can raise. A
// compositing manager paints its picture of the screen there.
#include <xcb/xcb.h>

namespace lockengine::x11 {

// The server has the Composite extension (at least 0.3 with `needOverlay`:
// the first version with the overlay, asked of the server).
bool CompositeAvailable(xcb_connection_t* c, bool needOverlay);

// Holds the overlay of `root` (each holder counts, until it lets go); its
// window, or XCB_NONE when the server gave none.
xcb_window_t HoldOverlay(xcb_connection_t* c, xcb_window_t root);
void ReleaseOverlay(xcb_connection_t* c, xcb_window_t root);

// A compositing manager that ran before may have left the overlay shaped:
// with no input shape (its usual), clicks would pass through the lock to the
// windows under it. Both shapes go back to the whole window. Needs XFixes
// (CompositingWatch::available()).
void ResetOverlayShape(xcb_connection_t* c, xcb_window_t overlay);

}  // namespace lockengine::x11
