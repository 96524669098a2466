#pragma once
// One X screen's part of the keeper's cover. A display may have several
// screens (:0.0, :0.1), each with a root, a composite overlay and a
// compositing manager (_NET_WM_CM_Sn) of its own, and the pointer goes from
// one to the next: a screen left bare would show its clients' windows while
// locked. The keyboard and the pointer are the display's, so Cover holds the
// grabs once and one ScreenCover for every screen, each treated as the
// program's own screen is: an opaque override-redirect window over the whole
// root (and as far as the root may grow), in that screen's overlay while no
// compositing manager runs there, else on its root and kept above every
// other window; made anew when destroyed, mapped again when unmapped; the
// program's windows shown on its screen taken in; and any other client's
// window made or mapped inside it, or inside the overlay it holds,
// destroyed (see lockengine/x11/ForeignChildren.h).
#include <xcb/xcb.h>

#include <cstdint>

#include "lockengine/x11/CompositingWatch.h"
#include "lockengine/x11/ForeignChildren.h"

namespace keeper {

class ScreenCover {
public:
    // Screen `number` of the connection; `program` tells the program's
    // windows, and may change.
    ScreenCover(xcb_connection_t* c, int number, const lockengine::x11::ClientIds& program);
    ScreenCover(const ScreenCover&) = delete;
    ScreenCover& operator=(const ScreenCover&) = delete;

    // Creates the cover, unmapped. `overlayAvailable`: the server has the
    // composite overlay; `coverAtom` is _KTVR_COVER (XCB_NONE without
    // Composite), `opacityAtom` _NET_WM_WINDOW_OPACITY.
    void open(bool overlayAvailable, xcb_atom_t coverAtom, xcb_atom_t opacityAtom);

    xcb_window_t window() const { return cover_; }
    xcb_window_t root() const { return screen_->root; }
    std::uint16_t width() const { return width_; }
    std::uint16_t height() const { return height_; }
    // The pixel value of a colour on this screen's root visual.
    std::uint32_t pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

    void show();
    void hide();
    void setBackground(std::uint32_t pixel);
    // The program's windows changed: above the cover again.
    void programWindowsChanged();

    enum class Seen {
        NotOurs,  // the event is of another screen's windows
        Handled,
        Remade,  // the cover was destroyed and is made anew
    };
    Seen handle(const xcb_generic_event_t* e);

private:
    void create();
    void fitScreen();
    void keepOnTop();
    void findLargestScreen();
    // The composite overlay: above every window any client can raise. While
    // shown, and no compositing manager runs on this screen, the cover lives
    // in it and takes the program's windows in. A compositing manager owns
    // the overlay and paints its picture of the screen there, over whatever
    // the overlay holds: while one runs, the cover and the program's windows
    // stay on the root, kept above every other window, where the manager
    // paints them last.
    void watchCompositingManager();
    void compositingChanged(bool running);
    void enterOverlay();
    void leaveOverlay();
    // Into the overlay (which must be held), named on the root.
    void putCoverInOverlay();
    void takeIn(xcb_window_t window);
    // The cover's and the held overlay's children stay only if they are the
    // keeper's or the program's.
    bool kept(xcb_window_t w) const { return own_.made(w) || program_.made(w); }
    void destroyForeignChildren();
    // The window an event is about, whose mask brought it; XCB_NONE for one
    // that is not about a window.
    static xcb_window_t eventWindow(const xcb_generic_event_t* e);

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    int number_;
    const lockengine::x11::ClientIds& program_;
    lockengine::x11::ClientIds own_;
    bool overlayAvailable_ = false;
    xcb_atom_t coverAtom_ = XCB_NONE;
    xcb_atom_t opacityAtom_ = XCB_NONE;
    // _NET_WM_CM_Sn has an owner: a compositing manager runs. Its owner
    // changes are watched (XFixes) from the start.
    xcb_atom_t managerAtom_ = XCB_NONE;
    lockengine::x11::CompositingWatch managerWatch_;
    bool compositing_ = false;
    xcb_window_t overlay_ = XCB_NONE;
    xcb_window_t cover_ = XCB_NONE;
    std::uint32_t background_ = 0;
    std::uint16_t width_ = 0, height_ = 0;  // the root's size
    // The largest the root may grow to: the cover is made that large, so a
    // monitor added while locked is covered before anything shows there.
    std::uint16_t largestWidth_ = 0, largestHeight_ = 0;
    std::uint16_t coverWidth() const { return width_ > largestWidth_ ? width_ : largestWidth_; }
    std::uint16_t coverHeight() const { return height_ > largestHeight_ ? height_ : largestHeight_; }
    std::uint32_t redMask_ = 0, greenMask_ = 0, blueMask_ = 0;
    bool shown_ = false;
};

}  // namespace keeper
