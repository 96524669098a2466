#include "lockengine/x11/Display.h"

#include <cstring>

#include "core/x11/SelectionWatch.h"
#include "lockengine/x11/XcbReply.h"

namespace lockengine::x11 {

xcb_screen_t* ScreenOf(xcb_connection_t* c, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stepping stops while one screen is left, so `it` stays on a real screen: with 2 screens,
    // number 5 steps once and gives the second.
    for (int i = 0; i < number && it.rem > 1; ++i) xcb_screen_next(&it);
    return it.data;
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : XCB_NONE;
}

xcb_atom_t CompositingManagerAtom(xcb_connection_t* c, int screenNumber) {
    return core::x11::ScreenSelectionAtom(c, "_NET_WM_CM_S", screenNumber);
}

void MarkOpaque(xcb_connection_t* c, xcb_window_t window, xcb_atom_t opacityAtom) {
    if (opacityAtom == XCB_NONE || window == XCB_NONE) return;
    const uint32_t opaque = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, opacityAtom, XCB_ATOM_CARDINAL, 32, 1, &opaque);
}

xcb_window_t CreateGrabWindow(xcb_connection_t* c, xcb_window_t root, uint32_t eventMask) {
    const xcb_window_t window = xcb_generate_id(c);
    // Values must stand in the order of their mask bits, lowest first: override-redirect comes
    // before the event mask.
    const uint32_t values[] = {1, eventMask};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    return window;
}

}  // namespace lockengine::x11
