#pragma once
// The keeper's side of the X display: a cover on every screen of the display
// (ScreenCover: one opaque override-redirect window over each whole screen,
// every monitor and any added later), kept directly under the program's own
// windows; and the keyboard and pointer grabs, the display's, held on the
// main screen when the program cannot hold them.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "keeper/LockPicture.h"
#include "keeper/ScreenCover.h"
#include "lockengine/screen/ScreenModel.h"
#include "lockengine/x11/ForeignChildren.h"
#include "lockengine/x11/Grabs.h"

namespace keeper {

class Cover {
public:
    // Connects to the display of $DISPLAY and creates the covers, unmapped.
    // False when no display can be opened.
    bool open();
    // After the connection broke: connects to the same display again (a few
    // quick tries) and makes the covers and the grab window anew, unmapped
    // and without grabs, with what the cover was told (the program's windows,
    // the screen shown). False when none can be had: the display is gone.
    bool reconnect();
    int fd() const;
    // The cover of the main screen, $DISPLAY's, where the program runs.
    xcb_window_t window() const { return mainScreen().window(); }
    // The window the keeper's grabs are made on: unmapping it ends them at
    // once, which is how the program takes them over without a gap.
    xcb_window_t grabWindow() const { return grabWindow_; }
    bool broken() const;

    // The program's windows: those whose resource id is BASE under MASK.
    void setProgramWindows(std::uint32_t base, std::uint32_t mask);

    void show();
    // The window the keeper's grabs are made on, mapped ahead of show().
    void mapGrabWindow();
    void hide();
    bool shown() const { return shown_; }

    // One attempt at each grab still missing; true when both are held.
    bool grab();
    // Takes keyboard and pointer from the program, whose grabs are made on
    // `programGrabWindow`: with the server held, that window is unmapped,
    // which ends the program's grabs, and the keeper's are made, so that no
    // other client is served in between.
    bool takeOver(xcb_window_t programGrabWindow);
    // The program took the grabs over (by unmapping the grab window).
    void grabsTaken() { grabs_.lost(); }
    void ungrab();
    bool grabbed() const { return grabs_.held(); }
    // The last attempt found another client holding a grab.
    bool heldElsewhere() const { return grabs_.heldElsewhere(); }
    // Keys go to the cover, whoever had the focus.
    void takeFocus();

    // What the covers show whenever they show: the model's background over
    // every screen, and the model itself on the monitor the lock screen
    // goes on (see LockPicture), under the program's windows.
    void showScreen(const lockengine::screen::ScreenModel& model);

    // Handles what the X server sent; keys and clicks are passed to `onKey`
    // (press: true) while the keeper holds the keyboard.
    template <typename OnKey>
    void handleEvents(OnKey&& onKey) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            const uint8_t type = e->response_type & ~0x80;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
                onKey(k->detail, type == XCB_KEY_PRESS);
            } else {
                handle(e);
            }
            std::free(e);
        }
        xcb_flush(c_);
    }
    xcb_connection_t* connection() const { return c_; }

private:
    void handle(xcb_generic_event_t* e);
    ScreenCover& mainScreen() const { return *screens_.front(); }
    void setUp(int mainNumber);

    xcb_connection_t* c_ = nullptr;
    // Every screen of the display, the main one first.
    std::vector<std::unique_ptr<ScreenCover>> screens_;
    lockengine::x11::ClientIds program_;
    xcb_window_t grabWindow_ = XCB_NONE;
    bool shown_ = false;
    LockPicture picture_;
    lockengine::screen::ScreenModel model_;  // the screen shown, for a connection made again
    lockengine::x11::GrabState grabs_;
    lockengine::x11::GrabTarget grabTarget() const;
};

}  // namespace keeper
