/*
 * Tells whether a compositing manager runs by whether its selection has an owner, asked for
 * directly or learned from XFixes events. open() has to succeed before watch() can select those
 * events and ownerChanged() can recognise them. While firstEvent_ is zero, both leave everything
 * as it is.
 */
#include "lockengine/x11/CompositingWatch.h"

#include <xcb/xfixes.h>

#include "lockengine/x11/XcbReply.h"

namespace lockengine::x11 {

bool CompositingManagerRuns(xcb_connection_t* c, xcb_atom_t managerAtom) {
    if (managerAtom == XCB_NONE) return false;
    XcbReply<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, managerAtom), nullptr)};
    return owner && owner->owner != XCB_NONE;
}

bool CompositingWatch::open(xcb_connection_t* c) {
    // A nonzero first event marks success, so later calls cost no round trip, while a failed open
    // is tried again.
    if (firstEvent_) return true;
    c_ = c;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return false;
    // The version is asked first, or the server answers nothing else.
    XcbReply<xcb_xfixes_query_version_reply_t> v{
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr)};
    if (!v || v->major_version < 2) return false;
    firstEvent_ = xfixes->first_event;
    return true;
}

void CompositingWatch::watch(xcb_window_t root, xcb_atom_t managerAtom, bool on) {
    if (!firstEvent_ || managerAtom == XCB_NONE) return;
    // An empty mask ends the selection made earlier for the same window and atom.
    xcb_xfixes_select_selection_input(c_, root, managerAtom,
                                      on ? XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                               XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                               XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE
                                         : 0);
}

bool CompositingWatch::ownerChanged(const xcb_generic_event_t* event, bool* runs) const {
    // The top bit marks events sent by a client and is masked off: with a first event of 87, types
    // 87 and 215 both match. Otherwise *runs stays untouched.
    if (!firstEvent_ || (event->response_type & ~0x80) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) return false;
    *runs = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event)->owner != XCB_NONE;
    return true;
}

}  // namespace lockengine::x11
