#include "keeper/Cover.h"

#include <cstdlib>
#include <cstring>

#include "lockengine/x11/Display.h"
#include "lockengine/x11/Overlay.h"

namespace keeper {

using namespace lockengine::x11;

namespace {

constexpr uint16_t kPointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

}  // namespace

bool Cover::open() {
    int mainNumber = 0;
    c_ = xcb_connect(nullptr, &mainNumber);
    if (xcb_connection_has_error(c_)) return false;
    const xcb_atom_t opacityAtom = InternAtom(c_, "_NET_WM_WINDOW_OPACITY");
    bool overlayAvailable = false;
    xcb_atom_t coverAtom = XCB_NONE;
    if (CompositeAvailable(c_, false)) {
        overlayAvailable = CompositeAvailable(c_, true);
        coverAtom = InternAtom(c_, "_KTVR_COVER");
    }
    // The main screen first: it is covered first, and holds the grab window
    // and the keeper's own words.
    const int screens = xcb_setup_roots_length(xcb_get_setup(c_));
    screens_.push_back(std::make_unique<ScreenCover>(c_, mainNumber, program_));
    for (int n = 0; n < screens; ++n)
        if (n != mainNumber) screens_.push_back(std::make_unique<ScreenCover>(c_, n, program_));
    for (auto& screen : screens_) screen->open(overlayAvailable, coverAtom, opacityAtom);
    grabWindow_ = CreateGrabWindow(c_, mainScreen().root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(c_);
    return true;
}

int Cover::fd() const { return xcb_get_file_descriptor(c_); }
bool Cover::broken() const { return xcb_connection_has_error(c_) != 0; }

void Cover::setProgramWindows(uint32_t base, uint32_t mask) {
    program_ = ClientIds{base, mask};
    for (auto& screen : screens_) screen->programWindowsChanged();
    xcb_flush(c_);
}

void Cover::show() {
    if (shown_) return;
    shown_ = true;
    xcb_map_window(c_, grabWindow_);
    for (auto& screen : screens_) screen->show();
    xcb_flush(c_);
}

void Cover::mapGrabWindow() { xcb_map_window(c_, grabWindow_); }

void Cover::hide() {
    if (!shown_) return;
    shown_ = false;
    for (auto& screen : screens_) screen->hide();
    xcb_unmap_window(c_, grabWindow_);
    paint(Calm);
    xcb_flush(c_);
}

GrabTarget Cover::grabTarget() const { return GrabTarget{grabWindow_, false, kPointerEvents}; }

// The grabs are the display's: keys and clicks on every screen, wherever the
// pointer is, come to the grab window, and so to no other client.
bool Cover::grab() { return GrabMissing(c_, grabTarget(), grabs_); }

bool Cover::takeOver(xcb_window_t programGrabWindow) {
    return TakeGrabsOver(c_, grabTarget(), TakeOver{programGrabWindow, window(), false}, grabs_);
}

void Cover::ungrab() { ReleaseGrabs(c_, grabs_); }

void Cover::takeFocus() {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window(), XCB_CURRENT_TIME);
    xcb_flush(c_);
}

// Every screen's cover in the same shade: the keeper's entry answers on
// whichever screen is looked at.
void Cover::paint(Shade shade) {
    static constexpr uint8_t shades[][3] = {
        {0x00, 0x80, 0x80}, {0x00, 0x68, 0x68}, {0x00, 0x98, 0x98}, {0x80, 0x00, 0x00}};
    for (auto& screen : screens_)
        screen->setBackground(screen->pixel(shades[shade][0], shades[shade][1], shades[shade][2]));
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
        const uint32_t values[] = {mainScreen().pixel(0xFF, 0xFF, 0xFF), mainScreen().pixel(0x00, 0x00, 0x80), font};
        xcb_create_gc(c_, gc_, window(), XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, values);
        xcb_close_font(c_, font);
    }
    drawMessage();
    xcb_flush(c_);
}

void Cover::drawMessage() {
    if (!message_ || gc_ == XCB_NONE || !shown_) return;
    const int length = int(std::strlen(message_));
    // "fixed" is six pixels wide a character.
    const int x = (mainScreen().width() - 6 * length) / 2, y = mainScreen().height() / 2;
    xcb_image_text_8(c_, uint8_t(length), window(), gc_, int16_t(x > 0 ? x : 0), int16_t(y), message_);
}

void Cover::handle(xcb_generic_event_t* e) {
    const uint8_t type = e->response_type & ~0x80;
    if (type == XCB_EXPOSE) {
        auto* x = reinterpret_cast<xcb_expose_event_t*>(e);
        if (x->window == window() && x->count == 0) drawMessage();
        return;
    }
    if (type == XCB_UNMAP_NOTIFY && reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window == grabWindow_) {
        // Unmapped by another client (the program taking the grabs over
        // does this too): the grabs made on it have ended.
        if (shown_) {
            grabs_.lost();
            xcb_map_window(c_, grabWindow_);
        }
        return;
    }
    for (auto& screen : screens_) {
        const ScreenCover::Seen seen = screen->handle(e);
        if (seen == ScreenCover::Seen::NotOurs) continue;
        // The focus was on the main cover: the grabs are taken again, and
        // with them the focus, by the keeper's loop.
        if (seen == ScreenCover::Seen::Remade && screen == screens_.front()) grabs_.lost();
        break;
    }
}

}  // namespace keeper
