#include "lockengine/x11/ForeignChildren.h"

#include "lockengine/x11/XcbReply.h"

namespace lockengine::x11 {

ClientIds ClientIds::Of(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    return setup ? ClientIds{setup->resource_id_base, setup->resource_id_mask} : ClientIds{};
}

xcb_window_t ChildShown(const xcb_generic_event_t* e, xcb_window_t* parent) {
    switch (e->response_type & ~0x80) {
        case XCB_CREATE_NOTIFY: {
            const auto* n = reinterpret_cast<const xcb_create_notify_event_t*>(e);
            *parent = n->parent;
            return n->window;
        }
        case XCB_MAP_NOTIFY: {
            // Reported to the window itself (StructureNotify) as well as to
            // its parent (SubstructureNotify): only the second is a child's.
            const auto* n = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            if (n->event == n->window) return XCB_NONE;
            *parent = n->event;
            return n->window;
        }
        default: return XCB_NONE;
    }
}

bool DestroyForeignChildren(xcb_connection_t* c, xcb_window_t parent, core::FunctionRef<bool(xcb_window_t)> keep) {
    XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr)};
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    bool destroyed = false;
    for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i) {
        if (keep(children[i])) continue;
        xcb_destroy_window(c, children[i]);
        destroyed = true;
    }
    return destroyed;
}

}  // namespace lockengine::x11
