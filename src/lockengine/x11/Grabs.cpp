/*
 * Sends the keyboard and pointer requests together and reads the answers afterwards, so that an
 * attempt at both costs one wait. GrabMissing retries what is absent, TakeGrabsOver asks for both
 * with the server held, and ReleaseGrabs lets both go; each updates the caller's GrabState.
 * AskGrabs and ReadGrabs must get the same two flags, since a cookie left at zero belongs to no
 * request.
 */
#include "lockengine/x11/Grabs.h"

#include "lockengine/x11/XcbReply.h"

namespace lockengine::x11 {
namespace {

struct GrabCookies {
    xcb_grab_keyboard_cookie_t keyboard{0};
    xcb_grab_pointer_cookie_t pointer{0};
};

GrabCookies AskGrabs(xcb_connection_t* c, const GrabTarget& target, bool keyboard, bool pointer) {
    GrabCookies asked;
    if (keyboard)
        asked.keyboard = xcb_grab_keyboard(c, target.ownerEvents, target.window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
    if (pointer)
        asked.pointer =
            xcb_grab_pointer(c, target.ownerEvents, target.window, target.pointerEvents, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    return asked;
}

void ReadGrabs(xcb_connection_t* c, const GrabCookies& asked, bool keyboard, bool pointer, GrabState& state) {
    if (keyboard) {
        XcbReply<xcb_grab_keyboard_reply_t> r{xcb_grab_keyboard_reply(c, asked.keyboard, nullptr)};
        // Without a reply the status is neither success nor already-grabbed, so heldElsewhere()
        // does not blame another client.
        state.keyboardStatus = r ? r->status : GrabState::kNoReply;
        state.keyboard = state.keyboardStatus == XCB_GRAB_STATUS_SUCCESS;
    }
    if (pointer) {
        XcbReply<xcb_grab_pointer_reply_t> r{xcb_grab_pointer_reply(c, asked.pointer, nullptr)};
        state.pointerStatus = r ? r->status : GrabState::kNoReply;
        state.pointer = state.pointerStatus == XCB_GRAB_STATUS_SUCCESS;
    }
}

}  // namespace

bool GrabMissing(xcb_connection_t* c, const GrabTarget& target, GrabState& state) {
    // A grab already held is not asked for again and keeps its status; with both held nothing is
    // sent and the result is true.
    const bool keyboard = !state.keyboard, pointer = !state.pointer;
    ReadGrabs(c, AskGrabs(c, target, keyboard, pointer), keyboard, pointer, state);
    return state.held();
}

bool TakeGrabsOver(xcb_connection_t* c, const GrabTarget& target, const TakeOver& from, GrabState& state) {
    xcb_grab_server(c);
    xcb_unmap_window(c, from.theirGrabWindow);
    if (from.focus != XCB_NONE) xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, from.focus, XCB_CURRENT_TIME);
    state.lost();
    const GrabCookies asked = AskGrabs(c, target, true, true);
    // Their grabs ended with the unmapping and do not come back with the mapping, so ours stand.
    if (from.mapTheirsAgain) xcb_map_window(c, from.theirGrabWindow);
    xcb_ungrab_server(c);
    // The answers are read after the ungrab request is queued: waiting for them earlier would keep
    // the server held for a whole round trip.
    ReadGrabs(c, asked, true, true, state);
    return state.held();
}

void ReleaseGrabs(xcb_connection_t* c, GrabState& state) {
    // Ending a grab this client does not hold does nothing.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    state.lost();
    // The answer itself is not used. The server handles a connection's requests in order, so once
    // it arrives both ungrabs have been carried out.
    XcbReply<xcb_get_input_focus_reply_t> sync{xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
}

}  // namespace lockengine::x11
