#include "keeper/Cover.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace keeper {
namespace {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

constexpr uint32_t kRootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr uint32_t kCoverEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                                  XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                  XCB_EVENT_MASK_EXPOSURE;
constexpr uint16_t kPointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

// The value of one colour channel under a TrueColor mask.
uint32_t channel(uint8_t value, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    return (uint32_t(value) >> (8 - (bits < 8 ? bits : 8))) << shift;
}

}  // namespace

bool Cover::open() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c_)) return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    screenNumber_ = screen;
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
    char managerName[32];
    std::snprintf(managerName, sizeof managerName, "_NET_WM_CM_S%d", screenNumber_);
    managerAtom_ = atom(managerName);
    opacityAtom_ = atom("_NET_WM_WINDOW_OPACITY");
    watchCompositingManager();
    findLargestScreen();
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c_, &xcb_composite_id);
    if (composite && composite->present) {
        Reply<xcb_composite_query_version_reply_t> v{
            xcb_composite_query_version_reply(c_, xcb_composite_query_version(c_, 0, 3), nullptr)};
        overlayAvailable_ = v && (v->major_version > 0 || v->minor_version >= 3);
        coverAtom_ = atom("_KTVR_COVER");
    }
    create();
    return true;
}

xcb_atom_t Cover::atom(const char* name) const {
    Reply<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : XCB_NONE;
}

// Compositing managers start and stop while locked too (a session's own
// start-up, a user's key binding): the owner of _NET_WM_CM_Sn tells, and
// XFixes tells of every change of owner, the end of the owner included.
void Cover::watchCompositingManager() {
    if (managerAtom_ == XCB_NONE) return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // The version is asked first, or the server answers nothing else.
        Reply<xcb_xfixes_query_version_reply_t> v{
            xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr)};
        if (v && v->major_version >= 2) {
            xfixesEvent_ = xfixes->first_event;
            xcb_xfixes_select_selection_input(c_, screen_->root, managerAtom_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    Reply<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, managerAtom_), nullptr)};
    compositing_ = owner && owner->owner != XCB_NONE;
}

// Out of the overlay when a compositing manager comes, into it when the last
// one goes: the lock stays what is painted last either way.
void Cover::compositingChanged(bool running) {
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
void Cover::enterOverlay() {
    if (!overlayAvailable_ || compositing_ || overlay_ != XCB_NONE) return;
    Reply<xcb_composite_get_overlay_window_reply_t> o{
        xcb_composite_get_overlay_window_reply(c_, xcb_composite_get_overlay_window(c_, screen_->root), nullptr)};
    if (!o) return;
    overlay_ = o->overlay_win;
    // A compositing manager that ran before may have left the overlay
    // shaped: with no input shape (its usual), clicks would pass through the
    // lock to the desktop's windows under it, which the grabs then withhold,
    // so that nothing on the lock screen could be clicked.
    if (xfixesEvent_) {
        xcb_xfixes_set_window_shape_region(c_, overlay_, XCB_SHAPE_SK_BOUNDING, 0, 0, XCB_NONE);
        xcb_xfixes_set_window_shape_region(c_, overlay_, XCB_SHAPE_SK_INPUT, 0, 0, XCB_NONE);
    }
    putCoverInOverlay();
    // The program's windows on the root, and in the overlay itself: there a
    // keeper that ended before this one left them.
    for (const xcb_window_t parent : {screen_->root, overlay_}) {
        Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr)};
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i)
            if (programWindow(children[i])) takeIn(children[i]);
    }
}

void Cover::putCoverInOverlay() {
    xcb_reparent_window(c_, cover_, overlay_, 0, 0);
    if (coverAtom_ != XCB_NONE)
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, coverAtom_, XCB_ATOM_WINDOW, 32, 1, &cover_);
}

void Cover::takeIn(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> a{
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr)};
    if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) return;
    Reply<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr)};
    if (!g) return;
    xcb_change_save_set(c_, XCB_SET_MODE_INSERT, window);
    xcb_reparent_window(c_, window, cover_, g->x, g->y);
}

// Back to the root: the cover with the program's windows in it, then those
// windows out of the cover and above it (a window reparented goes on top of
// its new siblings), and the overlay given back.
void Cover::leaveOverlay() {
    if (overlay_ == XCB_NONE) return;
    Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, cover_), nullptr)};
    if (coverAtom_ != XCB_NONE) xcb_delete_property(c_, screen_->root, coverAtom_);
    xcb_reparent_window(c_, cover_, screen_->root, 0, 0);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i) {
            Reply<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr)};
            xcb_reparent_window(c_, children[i], screen_->root, g ? g->x : 0, g ? g->y : 0);
            xcb_change_save_set(c_, XCB_SET_MODE_DELETE, children[i]);
        }
    }
    xcb_composite_release_overlay_window(c_, screen_->root);
    overlay_ = XCB_NONE;
}

void Cover::findLargestScreen() {
    // Under a compositing manager every window is drawn off screen first, in
    // a picture of its own size: a cover of the largest possible screen would
    // cost that much memory. There the cover follows the screen as it grows.
    if (compositing_) return;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
    if (!randr || !randr->present) return;
    Reply<xcb_randr_get_screen_size_range_reply_t> range{
        xcb_randr_get_screen_size_range_reply(c_, xcb_randr_get_screen_size_range(c_, screen_->root), nullptr)};
    if (!range) return;
    largestWidth_ = range->max_width;
    largestHeight_ = range->max_height;
}

int Cover::fd() const { return xcb_get_file_descriptor(c_); }
bool Cover::broken() const { return xcb_connection_has_error(c_) != 0; }

uint32_t Cover::pixel(uint8_t r, uint8_t g, uint8_t b) const {
    if (!redMask_) return screen_->black_pixel;
    return channel(r, redMask_) | channel(g, greenMask_) | channel(b, blueMask_);
}

void Cover::create() {
    cover_ = xcb_generate_id(c_);
    // Override-redirect: no window manager frames, moves or hides it.
    const uint32_t values[] = {pixel(0x00, 0x80, 0x80), 1, kCoverEvents};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, cover_, screen_->root, 0, 0, coverWidth(), coverHeight(), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    static const char name[] = "KTVR - Cover";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, cover_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    // Fully opaque, whatever a compositing manager is told to make of
    // windows without the focus (picom's inactive-opacity, say).
    if (opacityAtom_ != XCB_NONE) {
        const uint32_t opaque = 0xFFFFFFFF;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, cover_, opacityAtom_, XCB_ATOM_CARDINAL, 32, 1, &opaque);
    }
    // Input only, one pixel: mapped or unmapped, nothing shows.
    if (grabWindow_ == XCB_NONE) {
        grabWindow_ = xcb_generate_id(c_);
        const uint32_t grabValues[] = {1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, grabWindow_, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, grabValues);
    }
    if (shown_) {
        if (overlay_ != XCB_NONE) putCoverInOverlay();
        xcb_map_window(c_, cover_);
        keepOnTop();
    }
    xcb_flush(c_);
}

void Cover::setProgramWindows(uint32_t base, uint32_t mask) {
    base_ = base & ~mask;
    mask_ = mask;
    if (shown_) keepOnTop();
    xcb_flush(c_);
}

void Cover::show() {
    if (shown_) return;
    shown_ = true;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &kRootEvents);
    // The screen's size now: it may have changed while nothing was watched.
    Reply<xcb_get_geometry_reply_t> root{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, screen_->root), nullptr)};
    if (root) {
        width_ = root->width;
        height_ = root->height;
    }
    fitScreen();
    xcb_map_window(c_, grabWindow_);
    enterOverlay();
    xcb_map_window(c_, cover_);
    keepOnTop();
    xcb_flush(c_);
}

void Cover::mapGrabWindow() { xcb_map_window(c_, grabWindow_); }

void Cover::hide() {
    if (!shown_) return;
    shown_ = false;
    const uint32_t none = 0;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &none);
    xcb_unmap_window(c_, cover_);
    xcb_unmap_window(c_, grabWindow_);
    leaveOverlay();
    paint(Calm);
    xcb_flush(c_);
}

bool Cover::grab() {
    auto keyboardCookie =
        keyboard_ ? xcb_grab_keyboard_cookie_t{0}
                  : xcb_grab_keyboard(c_, 0, grabWindow_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    auto pointerCookie = pointer_ ? xcb_grab_pointer_cookie_t{0}
                                  : xcb_grab_pointer(c_, 0, grabWindow_, kPointerEvents, XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    heldElsewhere_ = false;
    if (!keyboard_) {
        Reply<xcb_grab_keyboard_reply_t> r{xcb_grab_keyboard_reply(c_, keyboardCookie, nullptr)};
        keyboard_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        heldElsewhere_ |= r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }
    if (!pointer_) {
        Reply<xcb_grab_pointer_reply_t> r{xcb_grab_pointer_reply(c_, pointerCookie, nullptr)};
        pointer_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        heldElsewhere_ |= r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }
    return grabbed();
}

bool Cover::takeOver(xcb_window_t programGrabWindow) {
    xcb_grab_server(c_);
    xcb_unmap_window(c_, programGrabWindow);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, cover_, XCB_CURRENT_TIME);
    keyboard_ = pointer_ = false;
    auto keyboardCookie =
        xcb_grab_keyboard(c_, 0, grabWindow_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    auto pointerCookie = xcb_grab_pointer(c_, 0, grabWindow_, kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                          XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_ungrab_server(c_);
    Reply<xcb_grab_keyboard_reply_t> k{xcb_grab_keyboard_reply(c_, keyboardCookie, nullptr)};
    Reply<xcb_grab_pointer_reply_t> p{xcb_grab_pointer_reply(c_, pointerCookie, nullptr)};
    keyboard_ = k && k->status == XCB_GRAB_STATUS_SUCCESS;
    pointer_ = p && p->status == XCB_GRAB_STATUS_SUCCESS;
    return grabbed();
}

void Cover::ungrab() {
    if (keyboard_) xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    if (pointer_) xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    keyboard_ = pointer_ = false;
    // Answered only once the server has done both: whoever grabs next finds
    // them free.
    Reply<xcb_get_input_focus_reply_t> sync{xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)};
}

void Cover::takeFocus() {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, cover_, XCB_CURRENT_TIME);
    xcb_flush(c_);
}

void Cover::paint(Shade shade) {
    static constexpr uint8_t shades[][3] = {
        {0x00, 0x80, 0x80}, {0x00, 0x68, 0x68}, {0x00, 0x98, 0x98}, {0x80, 0x00, 0x00}};
    const uint32_t value = pixel(shades[shade][0], shades[shade][1], shades[shade][2]);
    xcb_change_window_attributes(c_, cover_, XCB_CW_BACK_PIXEL, &value);
    xcb_clear_area(c_, 0, cover_, 0, 0, 0, 0);
    drawMessage();
    xcb_flush(c_);
}

void Cover::setMessage(const char* text) {
    message_ = text;
    if (gc_ == XCB_NONE) {
        // The server's own "fixed" font: there on every X server, nothing to load.
        const xcb_font_t font = xcb_generate_id(c_);
        xcb_open_font(c_, font, 5, "fixed");
        gc_ = xcb_generate_id(c_);
        const uint32_t values[] = {pixel(0xFF, 0xFF, 0xFF), pixel(0x00, 0x00, 0x80), font};
        xcb_create_gc(c_, gc_, cover_, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, values);
        xcb_close_font(c_, font);
    }
    drawMessage();
    xcb_flush(c_);
}

void Cover::drawMessage() {
    if (!message_ || gc_ == XCB_NONE || !shown_) return;
    const int length = int(std::strlen(message_));
    // "fixed" is six pixels wide a character.
    const int x = (width_ - 6 * length) / 2, y = height_ / 2;
    xcb_image_text_8(c_, uint8_t(length), cover_, gc_, int16_t(x > 0 ? x : 0), int16_t(y), message_);
}

// The whole root: every monitor, in the framebuffer that holds them.
void Cover::fitScreen() {
    const uint32_t place[] = {0, 0, coverWidth(), coverHeight()};
    xcb_configure_window(c_, cover_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         place);
}

// Children of the root come bottom to top. Wanted: every viewable window of
// the program above the cover, every other viewable window under it. Nothing
// is sent while that holds, so two clients raising themselves cannot set the
// keeper spinning on its own events.
void Cover::keepOnTop() {
    if (overlay_ != XCB_NONE) return;  // nothing can stand above the overlay
    Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr)};
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (children[i] == cover_) at = i;
    if (at < 0) return;
    // Only windows on the wrong side are asked about, all requests first.
    std::vector<std::pair<xcb_window_t, xcb_get_window_attributes_cookie_t>> asked;
    for (int i = 0; i < count; ++i) {
        if (i == at || (i < at) != programWindow(children[i])) continue;
        asked.emplace_back(children[i], xcb_get_window_attributes(c_, children[i]));
    }
    bool wrong = false;
    std::vector<xcb_window_t> viewable;
    for (auto& [window, cookie] : asked) {
        Reply<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c_, cookie, nullptr)};
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) wrong = true;
    }
    if (!wrong) return;
    for (int i = 0; i < count; ++i)
        if (programWindow(children[i])) viewable.push_back(children[i]);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, cover_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    for (xcb_window_t w : viewable) xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

void Cover::handle(xcb_generic_event_t* e) {
    const uint8_t type = e->response_type & ~0x80;
    if (xfixesEvent_ && type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        compositingChanged(reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(e)->owner != XCB_NONE);
        return;
    }
    switch (type) {
        case XCB_CONFIGURE_NOTIFY: {
            auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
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
        case XCB_EXPOSE:
            if (reinterpret_cast<xcb_expose_event_t*>(e)->count == 0) drawMessage();
            break;
        case XCB_MAP_NOTIFY: {
            auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            // A window of the program shown on the root goes into the cover.
            if (shown_ && overlay_ != XCB_NONE && m->event == screen_->root && programWindow(m->window))
                takeIn(m->window);
            if (shown_) keepOnTop();
            break;
        }
        case XCB_CIRCULATE_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            if (shown_) keepOnTop();
            break;
        case XCB_UNMAP_NOTIFY: {
            const xcb_window_t w = reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window;
            if (shown_ && w == cover_) {
                xcb_map_window(c_, cover_);
                keepOnTop();
            } else if (shown_ && w == grabWindow_) {
                // Unmapped by another client (the program taking the grabs
                // over does this too): the grabs made on it have ended.
                keyboard_ = pointer_ = false;
                xcb_map_window(c_, grabWindow_);
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            // Any client may destroy any window: a new cover takes its place.
            if (reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == cover_) {
                keyboard_ = pointer_ = false;
                create();
            }
            break;
        default: break;
    }
}

}  // namespace keeper
