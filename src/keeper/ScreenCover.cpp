#include "keeper/ScreenCover.h"

#include <xcb/randr.h>

#include "lockengine/x11/Display.h"
#include "lockengine/x11/KeepOnTop.h"
#include "lockengine/x11/Overlay.h"
#include "lockengine/x11/XcbReply.h"

namespace keeper {

using namespace lockengine::x11;

namespace {

constexpr uint32_t kRootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// Its children too, from its making on: a window another client makes in it
// is seen being made (ForeignChildren.h).
constexpr uint32_t kCoverEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                                  XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;

// The value of one colour channel under a TrueColor mask.
uint32_t channel(uint8_t value, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    return (uint32_t(value) >> (8 - (bits < 8 ? bits : 8))) << shift;
}

}  // namespace

ScreenCover::ScreenCover(xcb_connection_t* c, int number, const ClientIds& program)
    : c_(c), screen_(ScreenOf(c, number)), number_(number), program_(program), own_(ClientIds::Of(c)) {}

void ScreenCover::open(bool overlayAvailable, xcb_atom_t coverAtom, xcb_atom_t opacityAtom) {
    overlayAvailable_ = overlayAvailable;
    coverAtom_ = coverAtom;
    opacityAtom_ = opacityAtom;
    width_ = screen_->width_in_pixels;
    height_ = screen_->height_in_pixels;
    // The root's visual tells how a colour becomes a pixel value.
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen_); d.rem; xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen_->root_visual && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                redMask_ = v.data->red_mask;
                greenMask_ = v.data->green_mask;
                blueMask_ = v.data->blue_mask;
            }
    background_ = pixel(0x00, 0x80, 0x80);
    managerAtom_ = CompositingManagerAtom(c_, number_);
    watchCompositingManager();
    findLargestScreen();
    create();
}

uint32_t ScreenCover::pixel(uint8_t r, uint8_t g, uint8_t b) const {
    if (!redMask_) return screen_->black_pixel;
    return channel(r, redMask_) | channel(g, greenMask_) | channel(b, blueMask_);
}

// Watched from the start: a manager may come or go while the keeper waits.
void ScreenCover::watchCompositingManager() {
    if (managerAtom_ == XCB_NONE) return;
    if (managerWatch_.open(c_)) managerWatch_.watch(screen_->root, managerAtom_, true);
    compositing_ = CompositingManagerRuns(c_, managerAtom_);
}

// Out of the overlay when a compositing manager comes, into it when the last
// one goes: the lock stays what is painted last either way.
void ScreenCover::compositingChanged(bool running) {
    if (running == compositing_) return;
    compositing_ = running;
    if (!shown_) return;
    if (running) leaveOverlay();
    else enterOverlay();
    keepOnTop();
    xcb_flush(c_);
}

// The cover goes into the overlay, and with it every window of the program
// shown now or later: no other client's window can be raised above them.
// Windows taken in go back to the root should the keeper end (its save-set).
// The overlay is not among the root's children: the root's _KTVR_COVER
// names the cover, for tools that look for the lock's windows.
void ScreenCover::enterOverlay() {
    if (!overlayAvailable_ || compositing_ || overlay_ != XCB_NONE) return;
    overlay_ = HoldOverlay(c_, screen_->root);
    if (overlay_ == XCB_NONE) return;
    // Clicks that passed through a shaped overlay to the desktop's windows
    // would be withheld by the grabs: nothing on the lock screen could be
    // clicked.
    if (managerWatch_.available()) ResetOverlayShape(c_, overlay_);
    // Its children watched before they are looked at: one made in between
    // is seen either way. Only while no manager runs: the overlay is then
    // the keeper's to keep, and a manager's own windows there are not.
    const uint32_t watched = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, overlay_, XCB_CW_EVENT_MASK, &watched);
    putCoverInOverlay();
    // The program's windows on the root, and in the overlay itself: there a
    // keeper that ended before this one left them. Any other window in the
    // overlay is destroyed.
    for (const xcb_window_t parent : {screen_->root, overlay_}) {
        XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr)};
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i) {
            if (program_.made(children[i])) takeIn(children[i]);
            else if (parent == overlay_ && !kept(children[i])) xcb_destroy_window(c_, children[i]);
        }
    }
}

void ScreenCover::putCoverInOverlay() {
    xcb_reparent_window(c_, cover_, overlay_, 0, 0);
    if (coverAtom_ != XCB_NONE)
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, coverAtom_, XCB_ATOM_WINDOW, 32, 1, &cover_);
}

void ScreenCover::takeIn(xcb_window_t window) {
    const auto treeCookie = xcb_query_tree(c_, window);
    const auto attributesCookie = xcb_get_window_attributes(c_, window);
    XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, treeCookie, nullptr)};
    XcbReply<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c_, attributesCookie, nullptr)};
    // Once only: a window reparented is unmapped and mapped again, which
    // wipes its picture until its client paints it anew. A map seen on the
    // root before the window was taken in (the cover's first look at the
    // root and the map's event cross) would take it in a second time, just
    // after the program has seen its lock screen drawn in the cover.
    if (!tree || tree->parent == cover_) return;
    if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) return;
    XcbReply<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr)};
    if (!g) return;
    xcb_change_save_set(c_, XCB_SET_MODE_INSERT, window);
    xcb_reparent_window(c_, window, cover_, g->x, g->y);
}

// Back to the root: the cover with the program's windows in it, then those
// windows out of the cover and above it (a window reparented goes on top of
// its new siblings), and the overlay given back.
void ScreenCover::leaveOverlay() {
    if (overlay_ == XCB_NONE) return;
    // A compositing manager's windows in the overlay are its own.
    const uint32_t none = 0;
    xcb_change_window_attributes(c_, overlay_, XCB_CW_EVENT_MASK, &none);
    XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, cover_), nullptr)};
    if (coverAtom_ != XCB_NONE) xcb_delete_property(c_, screen_->root, coverAtom_);
    xcb_reparent_window(c_, cover_, screen_->root, 0, 0);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i) {
            // The keeper's own (the lock screen's picture) are part of the cover.
            if (own_.made(children[i])) continue;
            XcbReply<xcb_get_geometry_reply_t> g{
                xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr)};
            xcb_reparent_window(c_, children[i], screen_->root, g ? g->x : 0, g ? g->y : 0);
            xcb_change_save_set(c_, XCB_SET_MODE_DELETE, children[i]);
        }
    }
    ReleaseOverlay(c_, screen_->root);
    overlay_ = XCB_NONE;
}

void ScreenCover::findLargestScreen() {
    // Under a compositing manager every window is drawn off screen first, in
    // a picture of its own size: a cover of the largest possible screen would
    // cost that much memory. There the cover follows the screen as it grows.
    if (compositing_) return;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
    if (!randr || !randr->present) return;
    XcbReply<xcb_randr_get_screen_size_range_reply_t> range{
        xcb_randr_get_screen_size_range_reply(c_, xcb_randr_get_screen_size_range(c_, screen_->root), nullptr)};
    if (!range) return;
    largestWidth_ = range->max_width;
    largestHeight_ = range->max_height;
}

void ScreenCover::create() {
    cover_ = xcb_generate_id(c_);
    // Override-redirect: no window manager frames, moves or hides it.
    const uint32_t values[] = {background_, 1, kCoverEvents};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, cover_, screen_->root, 0, 0, coverWidth(), coverHeight(), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    static const char name[] = "KTVR - Cover";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, cover_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    // Fully opaque, whatever a compositing manager is told to make of
    // windows without the focus (picom's inactive-opacity, say).
    MarkOpaque(c_, cover_, opacityAtom_);
    if (shown_) {
        if (overlay_ != XCB_NONE) putCoverInOverlay();
        xcb_map_window(c_, cover_);
        keepOnTop();
    }
    xcb_flush(c_);
}

void ScreenCover::programWindowsChanged() {
    if (shown_) keepOnTop();
}

void ScreenCover::show() {
    if (shown_) return;
    shown_ = true;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &kRootEvents);
    // The screen's size now: it may have changed while nothing was watched.
    XcbReply<xcb_get_geometry_reply_t> root{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, screen_->root), nullptr)};
    if (root) {
        width_ = root->width;
        height_ = root->height;
    }
    fitScreen();
    enterOverlay();
    xcb_map_window(c_, cover_);
    keepOnTop();
}

void ScreenCover::hide() {
    if (!shown_) return;
    shown_ = false;
    const uint32_t none = 0;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &none);
    xcb_unmap_window(c_, cover_);
    leaveOverlay();
}

void ScreenCover::setBackground(uint32_t pixel) {
    if (pixel == background_) return;
    background_ = pixel;
    xcb_change_window_attributes(c_, cover_, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(c_, 0, cover_, 0, 0, 0, 0);
}

// The whole root: every monitor, in the framebuffer that holds them.
void ScreenCover::fitScreen() {
    const uint32_t place[] = {0, 0, coverWidth(), coverHeight()};
    xcb_configure_window(c_, cover_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         place);
}

// Every viewable window of the program above the cover, every other
// viewable window under it.
void ScreenCover::keepOnTop() {
    if (overlay_ != XCB_NONE) return;  // nothing can stand above the overlay
    KeepOnTop(
        c_, screen_->root, cover_, [this](xcb_window_t w) { return program_.made(w); }, OwnWindows::All);
}

xcb_window_t ScreenCover::eventWindow(const xcb_generic_event_t* e) {
    switch (e->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY: return reinterpret_cast<const xcb_configure_notify_event_t*>(e)->event;
        case XCB_CREATE_NOTIFY: return reinterpret_cast<const xcb_create_notify_event_t*>(e)->parent;
        case XCB_MAP_NOTIFY: return reinterpret_cast<const xcb_map_notify_event_t*>(e)->event;
        case XCB_UNMAP_NOTIFY: return reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->event;
        case XCB_DESTROY_NOTIFY: return reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->event;
        case XCB_REPARENT_NOTIFY: return reinterpret_cast<const xcb_reparent_notify_event_t*>(e)->event;
        case XCB_CIRCULATE_NOTIFY: return reinterpret_cast<const xcb_circulate_notify_event_t*>(e)->event;
        default: return XCB_NONE;
    }
}

ScreenCover::Seen ScreenCover::handle(const xcb_generic_event_t* e) {
    bool managerRuns = false;
    if (managerWatch_.ownerChanged(e, &managerRuns)) {
        compositingChanged(managerRuns);
        return Seen::Handled;
    }
    const xcb_window_t about = eventWindow(e);
    if (about == XCB_NONE || (about != screen_->root && about != cover_ && about != overlay_)) return Seen::NotOurs;
    // Another client's window made or mapped in the cover or the overlay:
    // it would show over the lock. Gone before it can be mapped again.
    xcb_window_t parent = XCB_NONE;
    const xcb_window_t child = ChildShown(e, &parent);
    if (child != XCB_NONE && (parent == cover_ || parent == overlay_) && !kept(child)) {
        xcb_destroy_window(c_, child);
        return Seen::Handled;
    }
    switch (e->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY: {
            auto* n = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
            // The screen grew or shrank (a monitor added or taken away), or
            // another client moved the cover: over the whole screen again.
            if (n->window == screen_->root && (n->width != width_ || n->height != height_)) {
                width_ = n->width;
                height_ = n->height;
                fitScreen();
            } else if (n->window == cover_ &&
                       (n->x != 0 || n->y != 0 || n->width != coverWidth() || n->height != coverHeight())) {
                fitScreen();
            }
            if (shown_) keepOnTop();
            break;
        }
        case XCB_MAP_NOTIFY: {
            auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            // A window of the program shown on the root goes into the cover.
            if (shown_ && overlay_ != XCB_NONE && m->event == screen_->root && program_.made(m->window))
                takeIn(m->window);
            if (shown_) keepOnTop();
            break;
        }
        case XCB_CIRCULATE_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            if (shown_) keepOnTop();
            break;
        case XCB_UNMAP_NOTIFY:
            if (shown_ && reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window == cover_) {
                xcb_map_window(c_, cover_);
                keepOnTop();
            }
            break;
        case XCB_DESTROY_NOTIFY:
            // Any client may destroy any window: a new cover takes its place.
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window == cover_) {
                create();
                return Seen::Remade;
            }
            break;
        default: break;
    }
    return Seen::Handled;
}

}  // namespace keeper
