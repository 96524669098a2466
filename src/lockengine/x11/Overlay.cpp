/*
 * Checks for the composite overlay, holds and releases it, and restores its shape. The checks have
 * to come before the other calls, because xcb shuts down a connection on which a request of an
 * absent extension is made.
 */
#include "lockengine/x11/Overlay.h"

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include "lockengine/x11/XcbReply.h"

namespace lockengine::x11 {

bool CompositeAvailable(xcb_connection_t* c, bool needOverlay) {
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c, &xcb_composite_id);
    if (!composite || !composite->present) return false;
    if (!needOverlay) return true;
    XcbReply<xcb_composite_query_version_reply_t> v{
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 3), nullptr)};
    // Version 0.3 or 1.0 passes, 0.2 does not; no reply counts as unavailable.
    return v && (v->major_version > 0 || v->minor_version >= 3);
}

xcb_window_t HoldOverlay(xcb_connection_t* c, xcb_window_t root) {
    XcbReply<xcb_composite_get_overlay_window_reply_t> o{
        xcb_composite_get_overlay_window_reply(c, xcb_composite_get_overlay_window(c, root), nullptr)};
    return o ? o->overlay_win : XCB_NONE;
}

void ReleaseOverlay(xcb_connection_t* c, xcb_window_t root) { xcb_composite_release_overlay_window(c, root); }

void ResetOverlayShape(xcb_connection_t* c, xcb_window_t overlay) {
    // XCB_NONE as the region removes a shape instead of setting an empty one. The bounding shape
    // limits what is shown, the input shape where clicks land, so each needs its own request.
    xcb_xfixes_set_window_shape_region(c, overlay, XCB_SHAPE_SK_BOUNDING, 0, 0, XCB_NONE);
    xcb_xfixes_set_window_shape_region(c, overlay, XCB_SHAPE_SK_INPUT, 0, 0, XCB_NONE);
}

}  // namespace lockengine::x11
