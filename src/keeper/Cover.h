#pragma once
// The keeper's side of the X display: one override-redirect window, the
// cover, over the whole screen (every monitor, and any added later), kept
// directly under the program's own windows; and the keyboard and pointer
// grabs, held on the cover when the program cannot hold them.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

#include "lockengine/x11/CompositingWatch.h"
#include "lockengine/x11/Grabs.h"

namespace keeper {

class Cover {
public:
    // Connects to the display of $DISPLAY and creates the cover, unmapped.
    // False when no display can be opened.
    bool open();
    // After the connection broke: connects to the same display again (a few
    // quick tries) and makes cover and grab window anew, unmapped and without
    // grabs, with what the cover was told (the program's windows, the
    // message, the shade). False when none can be had: the display is gone.
    bool reconnect();
    int fd() const;
    xcb_window_t window() const { return cover_; }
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

    enum Shade { Calm, Typing, TypingToo, Wrong };
    void paint(Shade shade);
    // A line of text in the middle of the cover, drawn whenever it shows.
    void setMessage(const char* text);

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
    // What the cover needs of a new connection: the screen, the atoms, the
    // compositing manager's watch, and the cover itself.
    void setUp(int screen);
    void create();
    void fitScreen();
    void keepOnTop();
    void drawMessage();
    // The composite overlay: above every window any client can raise. While
    // shown, and no compositing manager runs, the cover lives in it and takes
    // the program's windows in. A compositing manager owns the overlay and
    // paints its picture of the screen there, over whatever the overlay
    // holds: while one runs, the cover and the program's windows stay on the
    // root, kept above every other window, where the manager paints them last.
    bool overlayAvailable_ = false;
    // _NET_WM_CM_Sn has an owner: a compositing manager runs. Its owner
    // changes are watched (XFixes) from the start.
    xcb_atom_t managerAtom_ = XCB_NONE;
    xcb_atom_t opacityAtom_ = XCB_NONE;
    lockengine::x11::CompositingWatch managerWatch_;
    bool compositing_ = false;
    // Watches the manager's selection and learns whether one runs now.
    void watchCompositingManager();
    void compositingChanged(bool running);
    xcb_window_t overlay_ = XCB_NONE;
    xcb_atom_t coverAtom_ = XCB_NONE;
    void enterOverlay();
    void leaveOverlay();
    // Into the overlay (which must be held), named on the root.
    void putCoverInOverlay();
    void takeIn(xcb_window_t window);
    bool programWindow(xcb_window_t w) const { return mask_ && (w & ~mask_) == base_; }
    std::uint32_t pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
    std::uint32_t shadePixel(Shade shade) const;

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    xcb_window_t cover_ = XCB_NONE;
    xcb_window_t grabWindow_ = XCB_NONE;
    std::uint32_t base_ = 0, mask_ = 0;
    std::uint16_t width_ = 0, height_ = 0;  // the root's size
    // The largest the root may grow to: the cover is made that large, so a
    // monitor added while locked is covered before anything shows there.
    std::uint16_t largestWidth_ = 0, largestHeight_ = 0;
    std::uint16_t coverWidth() const { return width_ > largestWidth_ ? width_ : largestWidth_; }
    std::uint16_t coverHeight() const { return height_ > largestHeight_ ? height_ : largestHeight_; }
    void findLargestScreen();
    std::uint32_t redMask_ = 0, greenMask_ = 0, blueMask_ = 0;
    bool shown_ = false;
    Shade shade_ = Calm;
    const char* message_ = nullptr;
    xcb_gcontext_t gc_ = XCB_NONE;
    lockengine::x11::GrabState grabs_;
    lockengine::x11::GrabTarget grabTarget() const;
};

}  // namespace keeper
