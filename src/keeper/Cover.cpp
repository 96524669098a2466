#include "keeper/Cover.h"

#include <unistd.h>
#include <xcb/randr.h>

#include <cstdlib>
#include <cstring>

#include "lockengine/x11/Display.h"
#include "lockengine/x11/KeepOnTop.h"
#include "lockengine/x11/Overlay.h"
#include "lockengine/x11/XcbReply.h"

namespace keeper {

using namespace lockengine::x11;

namespace {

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
    setUp(screen);
    return true;
}

// Another client can have the server close this connection (XKillClient, as
// xkill does; the server's grab-breaking key does it to whoever holds the
// grabs), which takes the cover, the grab window, the grabs and the hold on
// the overlay with it, and leaves the display as it was. A display that has
// ended refuses every try; one that lives answers the first.
bool Cover::reconnect() {
    constexpr int kTries = 10;
    constexpr useconds_t kPauseUs = 100'000;
    xcb_connection_t* fresh = nullptr;
    int screen = 0;
    for (int attempt = 0; attempt < kTries && !fresh; ++attempt) {
        if (attempt) ::usleep(kPauseUs);
        fresh = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(fresh)) {
            xcb_disconnect(fresh);
            fresh = nullptr;
        }
    }
    if (!fresh) return false;
    xcb_disconnect(c_);
    c_ = fresh;
    // Nothing made on the old connection is left.
    cover_ = grabWindow_ = overlay_ = XCB_NONE;
    gc_ = XCB_NONE;
    grabs_ = {};
    managerWatch_ = {};
    overlayAvailable_ = false;
    largestWidth_ = largestHeight_ = 0;
    shown_ = false;
    setUp(screen);
    if (message_) setMessage(message_);
    return true;
}

void Cover::setUp(int screen) {
    screen_ = ScreenOf(c_, screen);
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
    managerAtom_ = CompositingManagerAtom(c_, screenNumber_);
    opacityAtom_ = InternAtom(c_, "_NET_WM_WINDOW_OPACITY");
    watchCompositingManager();
    findLargestScreen();
    if (CompositeAvailable(c_, false)) {
        overlayAvailable_ = CompositeAvailable(c_, true);
        coverAtom_ = InternAtom(c_, "_KTVR_COVER");
    }
    create();
}

// Watched from the start: a manager may come or go while the keeper waits.
void Cover::watchCompositingManager() {
    if (managerAtom_ == XCB_NONE) return;
    if (managerWatch_.open(c_)) managerWatch_.watch(screen_->root, managerAtom_, true);
    compositing_ = CompositingManagerRuns(c_, managerAtom_);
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
    overlay_ = HoldOverlay(c_, screen_->root);
    if (overlay_ == XCB_NONE) return;
    // Clicks that passed through a shaped overlay to the desktop's windows
    // would be withheld by the grabs: nothing on the lock screen could be
    // clicked.
    if (managerWatch_.available()) ResetOverlayShape(c_, overlay_);
    putCoverInOverlay();
    // The program's windows on the root, and in the overlay itself: there a
    // keeper that ended before this one left them.
    for (const xcb_window_t parent : {screen_->root, overlay_}) {
        XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr)};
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
void Cover::leaveOverlay() {
    if (overlay_ == XCB_NONE) return;
    XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, cover_), nullptr)};
    if (coverAtom_ != XCB_NONE) xcb_delete_property(c_, screen_->root, coverAtom_);
    xcb_reparent_window(c_, cover_, screen_->root, 0, 0);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i) {
            XcbReply<xcb_get_geometry_reply_t> g{
                xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr)};
            xcb_reparent_window(c_, children[i], screen_->root, g ? g->x : 0, g ? g->y : 0);
            xcb_change_save_set(c_, XCB_SET_MODE_DELETE, children[i]);
        }
    }
    ReleaseOverlay(c_, screen_->root);
    overlay_ = XCB_NONE;
}

void Cover::findLargestScreen() {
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

int Cover::fd() const { return xcb_get_file_descriptor(c_); }
bool Cover::broken() const { return xcb_connection_has_error(c_) != 0; }

uint32_t Cover::pixel(uint8_t r, uint8_t g, uint8_t b) const {
    if (!redMask_) return screen_->black_pixel;
    return channel(r, redMask_) | channel(g, greenMask_) | channel(b, blueMask_);
}

uint32_t Cover::shadePixel(Shade shade) const {
    static constexpr uint8_t shades[][3] = {
        {0x00, 0x80, 0x80}, {0x00, 0x68, 0x68}, {0x00, 0x98, 0x98}, {0x80, 0x00, 0x00}};
    return pixel(shades[shade][0], shades[shade][1], shades[shade][2]);
}

void Cover::create() {
    cover_ = xcb_generate_id(c_);
    // Override-redirect: no window manager frames, moves or hides it.
    const uint32_t values[] = {shadePixel(shade_), 1, kCoverEvents};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, cover_, screen_->root, 0, 0, coverWidth(), coverHeight(), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    static const char name[] = "KTVR - Cover";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, cover_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    // Fully opaque, whatever a compositing manager is told to make of
    // windows without the focus (picom's inactive-opacity, say).
    MarkOpaque(c_, cover_, opacityAtom_);
    if (grabWindow_ == XCB_NONE) grabWindow_ = CreateGrabWindow(c_, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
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
    XcbReply<xcb_get_geometry_reply_t> root{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, screen_->root), nullptr)};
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

GrabTarget Cover::grabTarget() const { return GrabTarget{grabWindow_, false, kPointerEvents}; }

bool Cover::grab() { return GrabMissing(c_, grabTarget(), grabs_); }

bool Cover::takeOver(xcb_window_t programGrabWindow) {
    return TakeGrabsOver(c_, grabTarget(), TakeOver{programGrabWindow, cover_, false}, grabs_);
}

void Cover::ungrab() { ReleaseGrabs(c_, grabs_); }

void Cover::takeFocus() {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, cover_, XCB_CURRENT_TIME);
    xcb_flush(c_);
}

void Cover::paint(Shade shade) {
    shade_ = shade;
    const uint32_t value = shadePixel(shade);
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

// Every viewable window of the program above the cover, every other
// viewable window under it.
void Cover::keepOnTop() {
    if (overlay_ != XCB_NONE) return;  // nothing can stand above the overlay
    KeepOnTop(
        c_, screen_->root, cover_, [this](xcb_window_t w) { return programWindow(w); }, OwnWindows::All);
}

void Cover::handle(xcb_generic_event_t* e) {
    const uint8_t type = e->response_type & ~0x80;
    bool managerRuns = false;
    if (managerWatch_.ownerChanged(e, &managerRuns)) {
        compositingChanged(managerRuns);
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
                grabs_.lost();
                xcb_map_window(c_, grabWindow_);
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            // Any client may destroy any window: a new cover takes its place.
            if (reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == cover_) {
                grabs_.lost();
                create();
            }
            break;
        default: break;
    }
}

}  // namespace keeper
