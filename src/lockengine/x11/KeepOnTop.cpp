/*
 * Reads the root's stacking order once, asks about the windows on the wrong side of the lock
 * window, and restacks only when one of them is viewable. Without a tree, or with the lock window
 * not among the root's children, nothing is sent.
 */
#include "lockengine/x11/KeepOnTop.h"

#include <utility>
#include <vector>

#include "lockengine/x11/XcbReply.h"

namespace lockengine::x11 {

bool KeepOnTop(xcb_connection_t* c, xcb_window_t root, xcb_window_t lockWindow,
               core::FunctionRef<bool(xcb_window_t)> own, OwnWindows which) {
    // Children of the root come bottom to top.
    XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)};
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (children[i] == lockWindow) at = i;
    if (at < 0) return false;
    // With AlreadyAbove, windows below the lock are neither checked nor raised.
    const int first = which == OwnWindows::All ? 0 : at + 1;
    // Only windows on the wrong side are asked about, all requests first.
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    for (int i = first; i < count; ++i) {
        // A foreign window belongs below, an own one above. With `at` 2, a foreign window at 1 is
        // skipped (true != false), while one at 3 is asked about (false and false are equal).
        if (i == at || (i < at) != own(children[i])) continue;
        asked.push_back(xcb_get_window_attributes(c, children[i]));
    }
    bool wrong = false;
    for (const auto& cookie : asked) {
        // Each reply is read even after a hit, so that none stays behind in the connection. A
        // window destroyed meanwhile gives no reply and does not count.
        XcbReply<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c, cookie, nullptr)};
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) wrong = true;
    }
    if (!wrong) return false;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, lockWindow, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Raising in the old bottom-to-top order leaves the own windows stacked among themselves as
    // before.
    for (int i = first; i < count; ++i)
        if (i != at && own(children[i])) xcb_configure_window(c, children[i], XCB_CONFIG_WINDOW_STACK_MODE, &above);
    return true;
}

}  // namespace lockengine::x11
