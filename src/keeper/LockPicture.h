#pragma once
// The lock screen as the keeper draws it on an X display: a window inside
// the cover, over the monitor the lock screen lays itself out on (the one
// with the pointer, else the primary one), whose background is a picture of
// a screen model drawn by the one renderer both displays share
// (keeper/screen/Painter.h). As a background the picture is the X server's
// to show: a window exposed (the program's lock screen gone from above it)
// shows it at once, with no round trip to the keeper; and it costs the keeper
// no image of its own. The rest of the cover is one colour, its background
// pixel, which costs nothing either.
#include <xcb/xcb.h>

#include "lockengine/screen/ScreenModel.h"

namespace keeper {

class LockPicture {
public:
    // On `c`, whose screen `screen` and visual `visual` the cover has.
    void open(xcb_connection_t* c, xcb_screen_t* screen, xcb_visualtype_t* visual);
    // The model to show from now on; drawn again only when it changed.
    void setModel(const lockengine::screen::ScreenModel& model);
    // Shown inside `cover`, under every other window in it: placed on the
    // monitor the lock screen goes on now, and drawn for it. A new cover
    // (the last one destroyed by another client) gets a new window.
    void show(xcb_window_t cover);
    void hide();
    // Back under every other window in the cover.
    void keepUnder();
    // The monitors changed while shown: placed and drawn again.
    void refit();
    xcb_window_t window() const { return window_; }

private:
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Area&) const = default;
    };
    Area layoutMonitor() const;
    void draw();

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_visualtype_t* visual_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_window_t parent_ = XCB_NONE;
    lockengine::screen::ScreenModel model_;
    bool drawn_ = false;  // the window's background shows model_ at area_
    Area area_;
    bool shown_ = false;
};

}  // namespace keeper
