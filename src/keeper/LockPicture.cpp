#include "keeper/LockPicture.h"

#include <cairo-xcb.h>
#include <xcb/randr.h>

#include <cstdlib>

#include "keeper/screen/Painter.h"
#include "lockengine/x11/XcbReply.h"

namespace keeper {

using lockengine::x11::XcbReply;

void LockPicture::open(xcb_connection_t* c, xcb_screen_t* screen, xcb_visualtype_t* visual) {
    c_ = c;
    screen_ = screen;
    visual_ = visual;
}

void LockPicture::setModel(const lockengine::screen::ScreenModel& model) {
    if (drawn_ && model == model_) return;
    model_ = model;
    drawn_ = false;
    if (shown_) draw();
}

// The monitor with the pointer, else the primary one, else the first; the
// whole screen where the server tells of no monitors.
LockPicture::Area LockPicture::layoutMonitor() const {
    const Area whole{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
    if (!randr || !randr->present) return whole;
    const auto monitorsCookie = xcb_randr_get_monitors(c_, screen_->root, 1);
    const auto pointerCookie = xcb_query_pointer(c_, screen_->root);
    XcbReply<xcb_randr_get_monitors_reply_t> monitors{xcb_randr_get_monitors_reply(c_, monitorsCookie, nullptr)};
    XcbReply<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(c_, pointerCookie, nullptr)};
    if (!monitors) return whole;
    Area first, primary;
    bool havePrimary = false, haveFirst = false;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        const Area a{m->x, m->y, m->width, m->height};
        if (a.width <= 0 || a.height <= 0) continue;
        if (pointer && pointer->same_screen && pointer->root_x >= a.x && pointer->root_x < a.x + a.width &&
            pointer->root_y >= a.y && pointer->root_y < a.y + a.height)
            return a;
        if (!haveFirst) first = a, haveFirst = true;
        if (m->primary && !havePrimary) primary = a, havePrimary = true;
    }
    if (havePrimary) return primary;
    return haveFirst ? first : whole;
}

void LockPicture::show(xcb_window_t cover) {
    if (!c_) return;
    if (window_ == XCB_NONE || parent_ != cover) {
        // A cover made anew (the last one destroyed, and this window with it).
        window_ = xcb_generate_id(c_);
        parent_ = cover;
        drawn_ = false;
        const uint32_t values[] = {screen_->black_pixel, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, cover, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    }
    shown_ = true;
    refit();
    keepUnder();
    xcb_map_window(c_, window_);
}

// Under whatever else the cover holds: the program's windows taken in, which
// must get the clicks and show over it.
void LockPicture::keepUnder() {
    if (window_ == XCB_NONE) return;
    const uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
}

void LockPicture::hide() {
    shown_ = false;
    if (window_ != XCB_NONE) xcb_unmap_window(c_, window_);
}

void LockPicture::refit() {
    if (!shown_ || window_ == XCB_NONE) return;
    const Area area = layoutMonitor();
    if (area != area_) {
        area_ = area;
        drawn_ = false;
        const uint32_t place[] = {uint32_t(area.x), uint32_t(area.y), uint32_t(area.width), uint32_t(area.height)};
        xcb_configure_window(
            c_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
            place);
    }
    if (!drawn_) draw();
}

// Drawn into a pixmap of the server's, which becomes the window's background
// and is let go at once: the window keeps it for as long as it is its
// background.
void LockPicture::draw() {
    if (!visual_ || area_.width <= 0 || area_.height <= 0) return;
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen_->root_depth, pixmap, screen_->root, uint16_t(area_.width), uint16_t(area_.height));
    cairo_surface_t* surface = cairo_xcb_surface_create(c_, pixmap, visual_, area_.width, area_.height);
    cairo_t* cr = cairo_create(surface);
    screen::Paint(cr, model_, screen::Placement(area_.width, area_.height, 1));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_free_pixmap(c_, pixmap);
    xcb_clear_area(c_, 0, window_, 0, 0, 0, 0);
    drawn_ = true;
}

}  // namespace keeper
