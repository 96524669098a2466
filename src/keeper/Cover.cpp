#include "keeper/Cover.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "keeper/screen/OwnScreen.h"
#include "lockengine/x11/Display.h"
#include "lockengine/x11/Overlay.h"

namespace keeper {

using namespace lockengine::x11;

namespace {

constexpr uint16_t kPointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

// The screen's root visual, where it is TrueColor (the picture is drawn for it).
xcb_visualtype_t* RootVisual(xcb_screen_t* screen) {
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                return v.data;
    return nullptr;
}

// A window inside the cover, other than `picture`, was mapped, moved,
// restacked or taken in.
bool ChildOfCoverChanged(const xcb_generic_event_t* e, xcb_window_t cover, xcb_window_t picture) {
    xcb_window_t parent = XCB_NONE, window = XCB_NONE;
    switch (e->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY: {
            auto* n = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
            parent = n->event, window = n->window;
            break;
        }
        case XCB_MAP_NOTIFY: {
            auto* n = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            parent = n->event, window = n->window;
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            auto* n = reinterpret_cast<const xcb_circulate_notify_event_t*>(e);
            parent = n->event, window = n->window;
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            auto* n = reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
            parent = n->parent, window = n->window;
            break;
        }
        default: return false;
    }
    return parent == cover && window != cover && window != picture;
}

}  // namespace

bool Cover::open() {
    int mainNumber = 0;
    c_ = xcb_connect(nullptr, &mainNumber);
    if (xcb_connection_has_error(c_)) return false;
    setUp(mainNumber);
    // Drawn now, while nothing waits for it: the first lock's cover shows
    // the lock screen's look at once.
    showScreen(screen::HeldScreen());
    return true;
}

// Another client can have the server close this connection (XKillClient, as
// xkill does; the server's grab-breaking key does it to whoever holds the
// grabs), which takes the covers, the grab window, the grabs and the hold on
// the overlays with it, and leaves the display as it was. A display that
// has ended refuses every try; one that lives answers the first.
bool Cover::reconnect() {
    constexpr int kTries = 10;
    constexpr useconds_t kPauseUs = 100'000;
    xcb_connection_t* fresh = nullptr;
    int mainNumber = 0;
    for (int attempt = 0; attempt < kTries && !fresh; ++attempt) {
        if (attempt) ::usleep(kPauseUs);
        fresh = xcb_connect(nullptr, &mainNumber);
        if (xcb_connection_has_error(fresh)) {
            xcb_disconnect(fresh);
            fresh = nullptr;
        }
    }
    if (!fresh) return false;
    // Nothing made on the old connection is left.
    screens_.clear();
    picture_ = LockPicture();
    xcb_disconnect(c_);
    c_ = fresh;
    grabWindow_ = XCB_NONE;
    grabs_ = {};
    shown_ = false;
    setUp(mainNumber);
    showScreen(model_);
    return true;
}

// What the covers need of a connection: the atoms, a cover for every screen,
// the grab window and the lock screen's picture.
void Cover::setUp(int mainNumber) {
    const xcb_atom_t opacityAtom = InternAtom(c_, "_NET_WM_WINDOW_OPACITY");
    bool overlayAvailable = false;
    xcb_atom_t coverAtom = XCB_NONE;
    if (CompositeAvailable(c_, false)) {
        overlayAvailable = CompositeAvailable(c_, true);
        coverAtom = InternAtom(c_, "_KTVR_COVER");
    }
    // The main screen first: it is covered first, and holds the grab window
    // and the lock screen's picture.
    const int screens = xcb_setup_roots_length(xcb_get_setup(c_));
    screens_.push_back(std::make_unique<ScreenCover>(c_, mainNumber, program_));
    for (int n = 0; n < screens; ++n)
        if (n != mainNumber) screens_.push_back(std::make_unique<ScreenCover>(c_, n, program_));
    for (auto& screen : screens_) screen->open(overlayAvailable, coverAtom, opacityAtom);
    grabWindow_ = CreateGrabWindow(c_, mainScreen().root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_screen_t* main = ScreenOf(c_, mainNumber);
    picture_.open(c_, main, RootVisual(main));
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
    picture_.show(window());
    xcb_flush(c_);
}

void Cover::mapGrabWindow() { xcb_map_window(c_, grabWindow_); }

void Cover::hide() {
    if (!shown_) return;
    shown_ = false;
    for (auto& screen : screens_) screen->hide();
    xcb_unmap_window(c_, grabWindow_);
    picture_.hide();
    showScreen(screen::HeldScreen());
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

// Every screen's cover in the model's background: the keeper's entry
// answers on whichever screen is looked at.
void Cover::showScreen(const lockengine::screen::ScreenModel& model) {
    if (&model != &model_) model_ = model;
    const lockengine::screen::Colour b = model.background;
    for (auto& screen : screens_) screen->setBackground(screen->pixel(b.r, b.g, b.b));
    picture_.setModel(model);
    xcb_flush(c_);
}

void Cover::handle(xcb_generic_event_t* e) {
    const uint8_t type = e->response_type & ~0x80;
    // The lock screen's picture stays under the program's windows in the
    // cover, whatever another client does to their stacking there.
    if (ChildOfCoverChanged(e, window(), picture_.window())) picture_.keepUnder();
    // A monitor added, taken away or moved: the picture goes where the lock
    // screen goes now.
    if (type == XCB_CONFIGURE_NOTIFY &&
        reinterpret_cast<xcb_configure_notify_event_t*>(e)->window == mainScreen().root())
        picture_.refit();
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
        if (seen == ScreenCover::Seen::Remade && screen == screens_.front()) {
            grabs_.lost();
            // The picture went with the cover it lived in.
            if (shown_) picture_.show(window());
        }
        break;
    }
}

}  // namespace keeper
