#include "lockengine/X11LockCore.h"

#include "lockengine/DesktopKind.h"
#include "services/guard/Faults.h"
#include "lockengine/GrabWaitNotice.h"
#include "lockengine/LockKeeper.h"
#include "services/session/LoginSession.h"
#include "lockengine/Monitors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>  // for QNativeInterface::QX11Application

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <xcb/composite.h>
#include <xcb/xfixes.h>
#include <xcb/xcb.h>  // for xcb_grab_keyboard, xcb_grab_pointer, xcb_configure_window

namespace platform {
namespace {

xcb_connection_t* xcb(void* c) { return static_cast<xcb_connection_t*>(c); }

template <typename Reply>
struct Freed {
    explicit Freed(Reply* r) : reply(r) {}
    ~Freed() { std::free(reply); }
    // One owner: a copy would free the reply twice.
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    Freed(Freed&& other) noexcept : reply(std::exchange(other.reply, nullptr)) {}
    Freed& operator=(Freed&& other) noexcept {
        std::swap(reply, other.reply);
        return *this;
    }
    Reply* operator->() const { return reply; }
    Reply* get() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }

private:
    Reply* reply;
};

constexpr uint32_t kPointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

}  // namespace

X11LockCore* X11LockCore::create() {
    auto* x11 = qApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    // The entry decided the same before Qt was loaded, without the login
    // manager, which may know better.
    SessionSigns signs = SessionSignsHere(x11->connection());
    signs.loginSessionType = loginSession().sessionType();
    if (!LockableThroughX(signs)) return nullptr;
    int screen = 0;
    xcb_connection_t* watch = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(watch)) {
        xcb_disconnect(watch);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(watch));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    auto* core = new X11LockCore(x11->connection(), watch, it.data->root);
    core->screenNumber_ = screen;
    return core;
}

X11LockCore::X11LockCore(void* qtConnection, void* watchConnection, uint32_t root)
    : qt_(qtConnection), watch_(watchConnection), root_(root) {
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(xcb(watch_)), QSocketNotifier::Read);
    notifier_->setEnabled(false);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { watchEvents(); });
    // A grab lost while locked is taken back; another client may hold one a
    // while, so this keeps trying without stopping the event loop.
    regrab_.setInterval(kRegrabFastMs);
    regrab_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&regrab_, &QTimer::timeout, [this] {
        bool keyboard = false, pointer = false;
        if (!engaged_ || tryGrab(&keyboard, &pointer)) {
            regrab_.stop();
            return;
        }
        if (++regrabTries_ == 1000 / kRegrabFastMs) regrab_.setInterval(kRegrabSlowMs);
    });
}

X11LockCore::~X11LockCore() {
    if (engaged_) showDesktop();
    notifier_.reset();
    xcb_disconnect(xcb(watch_));
}

uint32_t X11LockCore::lockWindow() const { return lock_ ? uint32_t(lock_->winId()) : XCB_NONE; }

bool X11LockCore::isLockWindow(uint32_t window) const {
    if (window == XCB_NONE) return false;
    if (window == lockWindow()) return true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal() && w->internalWinId() == window) return true;
    return false;
}

// One attempt at each grab still missing.
bool X11LockCore::tryGrab(bool* keyboard, bool* pointer) {
    xcb_connection_t* c = xcb(qt_);
    const uint32_t on = grabTarget();
    if (!*keyboard) {
        Freed<xcb_grab_keyboard_reply_t> r{xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 1, on, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr)};
        keyboardStatus_ = r ? r->status : kNoReply;
        *keyboard = keyboardStatus_ == XCB_GRAB_STATUS_SUCCESS;
    }
    if (!*pointer) {
        Freed<xcb_grab_pointer_reply_t> r{
            xcb_grab_pointer_reply(c,
                                   xcb_grab_pointer(c, 1, on, kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                    XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                   nullptr)};
        pointerStatus_ = r ? r->status : kNoReply;
        *pointer = pointerStatus_ == XCB_GRAB_STATUS_SUCCESS;
    }
    return *keyboard && *pointer;
}

bool X11LockCore::grabInput() {
    bool keyboard = false, pointer = false;
    // Another client may hold a grab for a moment (a menu, a drag, a probe):
    // try again soon, then less often, but not for ever. The event loop turns
    // between the attempts, so that the program stays alive; user input
    // waits in the queue meanwhile, and what arrives otherwise finds the
    // program counted as locked by its owner.
    const QScopedValueRollback<bool> busy(grabbing_, true);
    QTimer pause;
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    QElapsedTimer waited;
    waited.start();
    // Nothing is locked while another client has the input: a wait longer
    // than a menu's closing is told in a plain window, never with anything
    // that looks like the lock.
    std::unique_ptr<GrabWaitNotice> notice;
    for (int attempt = 0;; ++attempt) {
        if (tryGrab(&keyboard, &pointer)) break;
        if (waited.elapsed() > kGrabTimeoutMs || !lock_) {
            ungrabInput();
            const bool held = (!keyboard && keyboardStatus_ == XCB_GRAB_STATUS_ALREADY_GRABBED) ||
                              (!pointer && pointerStatus_ == XCB_GRAB_STATUS_ALREADY_GRABBED);
            lastFailure_ = held ? FailureReason::HeldByAnotherClient : FailureReason::NotTaken;
            std::fprintf(stderr, "ktvr: lock core: no grab (keyboard status %d, pointer status %d)\n",
                         keyboard ? 0 : int(keyboardStatus_), pointer ? 0 : int(pointerStatus_));
            return false;
        }
        if (waited.elapsed() >= kWaitNoticeMs) {
            if (!notice) notice = std::make_unique<GrabWaitNotice>();
            notice->show(GrabWaitText(keyboard, pointer));
        }
        pause.start(attempt < 50 ? 1 : 10);
        // Not an event loop of its own: a request to quit cannot cut it short.
        while (pause.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
    // The lock screen went away while the grab was waited for.
    if (!lock_) {
        ungrabInput();
        lastFailure_ = FailureReason::NotTaken;
        return false;
    }
    lastFailure_ = FailureReason::None;
    return true;
}

void X11LockCore::retakeGrabs() {
    if (!engaged_ || regrab_.isActive()) return;
    bool keyboard = false, pointer = false;
    if (tryGrab(&keyboard, &pointer)) return;
    regrabTries_ = 0;
    regrab_.setInterval(kRegrabFastMs);
    regrab_.start();
}

// The keeper keeps its cover, and the lock screen with it, in the composite
// overlay, above every window another client can raise. The program holds
// the overlay too while locked: should the keeper end, the overlay stays, and
// the lock screen in it, until a new keeper takes it in again.
void X11LockCore::holdOverlay(bool hold) {
    xcb_connection_t* c = xcb(qt_);
    if (hold == overlayHeld_) return;
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c, &xcb_composite_id);
    if (!composite || !composite->present) return;
    if (hold) {
        Freed<xcb_composite_get_overlay_window_reply_t> o{
            xcb_composite_get_overlay_window_reply(c, xcb_composite_get_overlay_window(c, root_), nullptr)};
        overlayHeld_ = bool(o);
    } else {
        xcb_composite_release_overlay_window(c, root_);
        xcb_flush(c);
        overlayHeld_ = false;
    }
}

uint32_t X11LockCore::grabTarget() const {
    // With a keeper, the grabs are made on a window of the program's own,
    // which the keeper can end them by; without one, on the root, which no
    // other client can take away.
    return grabWindowShown_ ? grabWindow_ : root_;
}

void X11LockCore::showGrabWindow(bool show) {
    xcb_connection_t* c = xcb(qt_);
    if (show && grabWindow_ == XCB_NONE) {
        // Input only and one pixel: mapped, nothing shows.
        grabWindow_ = xcb_generate_id(c);
        const uint32_t values[] = {1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, grabWindow_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        // Watched: another client unmapping it would end the grabs, and the
        // end of a grab (broken by the server) shows as focus leaving it.
        const uint32_t watched = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(xcb(watch_), grabWindow_, XCB_CW_EVENT_MASK, &watched);
        xcb_flush(xcb(watch_));
    }
    if (grabWindow_ == XCB_NONE) return;
    if (show) xcb_map_window(c, grabWindow_);
    else xcb_unmap_window(c, grabWindow_);
    xcb_flush(c);
    grabWindowShown_ = show;
}

bool X11LockCore::takeOverFromKeeper(uint32_t keeperGrabWindow) {
    if (keeperGrabWindow == XCB_NONE || !grabWindowShown_) return false;
    xcb_connection_t* c = xcb(qt_);
    // With the server held, unmapping the keeper's grab window ends its
    // grabs and ours are made: no other client is served in between.
    xcb_grab_server(c);
    xcb_unmap_window(c, keeperGrabWindow);
    auto keyboard = xcb_grab_keyboard(c, 1, grabWindow_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    auto pointer = xcb_grab_pointer(c, 1, grabWindow_, kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                    XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_map_window(c, keeperGrabWindow);
    xcb_ungrab_server(c);
    Freed<xcb_grab_keyboard_reply_t> k{xcb_grab_keyboard_reply(c, keyboard, nullptr)};
    Freed<xcb_grab_pointer_reply_t> p{xcb_grab_pointer_reply(c, pointer, nullptr)};
    const bool held = k && k->status == XCB_GRAB_STATUS_SUCCESS && p && p->status == XCB_GRAB_STATUS_SUCCESS;
    if (!held) ungrabInput();
    return held;
}

void X11LockCore::ungrabInput() {
    xcb_connection_t* c = xcb(qt_);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void X11LockCore::setWatchMasks(bool on) {
    xcb_connection_t* w = xcb(watch_);
    // Every window mapped, moved, raised or unmapped on the root; the lock
    // window covered or losing the focus. The grabs are on the root, so the
    // focus events of their end reach it; the pointer is over the lock window,
    // which sees the crossing events of the pointer grab's end.
    const uint32_t rootMask = on ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE : 0;
    xcb_change_window_attributes(w, root_, XCB_CW_EVENT_MASK, &rootMask);
    // Its own structure too: beside a keeper the lock window may live in the
    // keeper's cover, where the root's events no longer tell of it.
    const uint32_t lockMask = on ? XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                       XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE |
                                       XCB_EVENT_MASK_STRUCTURE_NOTIFY
                                 : 0;
    if (lock_) xcb_change_window_attributes(w, lockWindow(), XCB_CW_EVENT_MASK, &lockMask);
    watchCompositingManager(on);
    xcb_flush(w);
}

// A compositing manager started or stopped while locked: the keeper moves
// the lock out of the overlay or into it, and the program lets go of the
// overlay while one runs, or holds it again. Held without a manager to paint
// it, the overlay would stand over the lock with a picture that never changes
// (managers that paint the root itself, as xcompmgr does, never take it).
void X11LockCore::watchCompositingManager(bool on) {
    xcb_connection_t* w = xcb(watch_);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(w, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return;
    if (!xfixesEvent_) {
        // The version is asked first, or the server answers nothing else.
        Freed<xcb_xfixes_query_version_reply_t> v{
            xcb_xfixes_query_version_reply(w, xcb_xfixes_query_version(w, 5, 0), nullptr)};
        if (!v || v->major_version < 2) return;
        xfixesEvent_ = xfixes->first_event;
    }
    const uint32_t manager = managerAtom();
    if (manager == XCB_NONE) return;
    xcb_xfixes_select_selection_input(w, root_, manager,
                                      on ? XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                               XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                               XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE
                                         : 0);
}

bool X11LockCore::hideDesktop(QWidget* lockScreen) {
    if (engaged_ || grabbing_) return false;
    // Not managed by the window manager: nothing of its keys, frames or
    // stacking rules comes between the lock screen and the user.
    lockScreen->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
    lock_ = lockScreen;
    coverScreens();
    markOpaque(lockWindow());

    // The keeper takes over should the program end while locked. Its cover
    // comes only once keyboard and pointer are held: a screen that looks
    // locked while another client still gets the keys would be a lie.
    LockKeeper* keeper = LockKeeper::instance();
    bool taken = false;
    if (keeper) {
        showGrabWindow(true);
        if (keeper->holding()) {
            taken = takeOverFromKeeper(keeper->grabWindow(1000));
            if (taken) {
                keeper->tookOver();
                lastFailure_ = FailureReason::None;
            } else keeper->handover();
        }
    }
    if (!taken && !grabInput()) {
        lock_ = nullptr;
        if (keeper && LockKeeper::Relaunched()) {
            // Started to take back a lock the keeper holds: a failure here
            // must not open it. The keeper takes the grabs again and the
            // password itself.
            keeper->refuse("the keyboard and mouse could not be taken");
        }
        if (keeper) keeper->unlocked();
        showGrabWindow(false);
        return false;
    }
    if (keeper) {
        const xcb_setup_t* setup = xcb_get_setup(xcb(qt_));
        keeper->cover(setup->resource_id_base, setup->resource_id_mask);
        keeper->locked(grabWindow_, xcb_get_file_descriptor(xcb(qt_)));
        holdOverlay(!compositing());
    }
    engaged_ = true;
    setWatchMasks(true);
    notifier_->setEnabled(true);
    qApp->installNativeEventFilter(this);
    screensChanged_[0] =
        QObject::connect(qGuiApp, &QGuiApplication::screenAdded, lockScreen, [this] { coverScreens(); });
    screensChanged_[1] =
        QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, lockScreen, [this] { coverScreens(); });
    for (QScreen* s : QGuiApplication::screens())
        QObject::connect(s, &QScreen::geometryChanged, lockScreen, [this] { coverScreens(); });
    return true;
}

void X11LockCore::showDesktop() {
    if (!engaged_) return;
    engaged_ = false;
    regrab_.stop();
    qApp->removeNativeEventFilter(this);
    notifier_->setEnabled(false);
    setWatchMasks(false);
    for (auto& connection : screensChanged_) QObject::disconnect(connection);
    if (lock_)
        for (QScreen* s : QGuiApplication::screens()) QObject::disconnect(s, nullptr, lock_, nullptr);
    // The keeper's cover goes first, the grabs last.
    if (LockKeeper* keeper = LockKeeper::instance()) keeper->unlocked();
    holdOverlay(false);
    ungrabInput();
    showGrabWindow(false);
    lock_ = nullptr;
}

// The login manager hears of it (LockedHint); a missing system bus or login
// manager changes nothing else.
void X11LockCore::setScreenSaverRunning(bool running) { loginSession().setLockedHint(running); }

bool X11LockCore::onScreen(QWidget* lockScreen) {
    if (!engaged_ || lockScreen != lock_) return false;
    // Requests on one connection are carried out in order: the answers to
    // these come once every earlier one, the lock screen's picture included,
    // is done.
    xcb_connection_t* c = xcb(qt_);
    const uint32_t window = lockWindow();
    const auto treeCookie = xcb_query_tree(c, window);
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, treeCookie, nullptr)};
    Freed<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(c, attributesCookie, nullptr)};
    if (!tree || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    // Beside a keeper the lock screen is taken into its cover in the
    // composite overlay, which unmaps it and maps it again: only a picture
    // drawn there stays. Not while a compositing manager runs: the manager
    // paints over the overlay, so the keeper leaves the lock on the root.
    return !(LockKeeper::instance() && overlayHeld_) || tree->parent != root_ || compositing();
}

uint32_t X11LockCore::internAtom(const char* name) const {
    xcb_connection_t* c = xcb(qt_);
    Freed<xcb_intern_atom_reply_t> atom{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr)};
    return atom ? atom->atom : XCB_NONE;
}

// _NET_WM_CM_Sn: asked of the server once, it names the same atom for the
// server's whole life.
uint32_t X11LockCore::managerAtom() const {
    if (managerAtom_ == XCB_NONE)
        managerAtom_ = internAtom(QByteArray("_NET_WM_CM_S").append(QByteArray::number(screenNumber_)).constData());
    return managerAtom_;
}

bool X11LockCore::compositing() const {
    xcb_connection_t* c = xcb(qt_);
    const uint32_t manager = managerAtom();
    if (manager == XCB_NONE) return false;
    Freed<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr)};
    return owner && owner->owner != XCB_NONE;
}

// A compositing manager may be told to show windows without the focus
// translucent (picom's inactive-opacity): the lock screen says it is opaque.
void X11LockCore::markOpaque(uint32_t window) const {
    const uint32_t opacity = internAtom("_NET_WM_WINDOW_OPACITY");
    if (opacity == XCB_NONE || window == XCB_NONE) return;
    const uint32_t opaque = 0xFFFFFFFF;
    xcb_change_property(xcb(qt_), XCB_PROP_MODE_REPLACE, window, opacity, XCB_ATOM_CARDINAL, 32, 1, &opaque);
}

void X11LockCore::coverScreens() {
    if (!lock_) return;
    const QRect all = coveredArea(monitors().monitors());
    if (!all.isEmpty() && lock_->geometry() != all) lock_->setGeometry(all);
}

uint32_t X11LockCore::focusTarget() const {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != lock_ && modal->isVisible() && modal->internalWinId() != 0)
        return uint32_t(modal->internalWinId());
    return lockWindow();
}

void X11LockCore::takeFocus() {
    xcb_connection_t* w = xcb(watch_);
    const uint32_t target = focusTarget();
    if (target == XCB_NONE) return;
    if (target != lockWindow() && target != box_) {
        // A box over the lock: beside a keeper it is moved into the keeper's
        // cover, which unmaps it for a moment and drops its focus without a
        // word to the root. Its own focus and map events tell of it.
        const uint32_t boxMask = XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(w, target, XCB_CW_EVENT_MASK, &boxMask);
        box_ = target;
    }
    Freed<xcb_get_input_focus_reply_t> focus{xcb_get_input_focus_reply(w, xcb_get_input_focus(w), nullptr)};
    if (focus && focus->focus == target) return;
    // Refused while the window is not viewable; its map event brings us back.
    xcb_set_input_focus(w, XCB_INPUT_FOCUS_POINTER_ROOT, target, XCB_CURRENT_TIME);
    xcb_flush(w);
}

void X11LockCore::keepOnTop() {
    if (!lock_ || !lock_->isVisible()) return;
    xcb_connection_t* w = xcb(watch_);
    const uint32_t lockWin = lockWindow();
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(w, xcb_query_tree(w, root_), nullptr)};
    if (!tree) return;
    // Children come bottom to top. Above the lock screen stand only its own
    // boxes; anything else is put under it by raising the lock, then its boxes
    // above it again. Nothing is sent when the order is right, so two windows
    // raising themselves cannot set the core spinning on its own events.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int lockAt = -1;
    for (int i = 0; i < count; ++i)
        if (children[i] == lockWin) lockAt = i;
    if (lockAt < 0) return;
    bool foreignAbove = false;
    for (int i = lockAt + 1; i < count && !foreignAbove; ++i) {
        if (isLockWindow(children[i])) continue;
        Freed<xcb_get_window_attributes_reply_t> a{
            xcb_get_window_attributes_reply(w, xcb_get_window_attributes(w, children[i]), nullptr)};
        foreignAbove = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    if (!foreignAbove) return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(w, lockWin, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    for (int i = lockAt + 1; i < count; ++i)
        if (isLockWindow(children[i])) xcb_configure_window(w, children[i], XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(w);
}

void X11LockCore::watchEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(xcb(watch_))) {
        if (engaged_) onWatchedEvent(event);
        std::free(event);
    }
}

void X11LockCore::onWatchedEvent(void* message) {
    auto* event = static_cast<xcb_generic_event_t*>(message);
    xcb_connection_t* w = xcb(watch_);
    const uint32_t lockWin = lockWindow();
    const uint8_t type = event->response_type & ~0x80;
    if (xfixesEvent_ && type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        if (LockKeeper::instance())
            holdOverlay(reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event)->owner == XCB_NONE);
        return;
    }
    switch (type) {
        case XCB_MAP_NOTIFY:
            if (isLockWindow(reinterpret_cast<xcb_map_notify_event_t*>(event)->window)) takeFocus();
            keepOnTop();
            break;
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if ((e->event != root_ && e->event != lockWin) || (e->window != lockWin && isLockWindow(e->window))) break;
            if (e->window == lockWin) {
                // Moved or resized by another client: back over every monitor.
                const QRect all = coveredArea(monitors().monitors(), Pixels::Device);
                if (!all.isEmpty() && QRect(e->x, e->y, e->width, e->height) != all) {
                    const uint32_t place[4] = {uint32_t(all.x()), uint32_t(all.y()), uint32_t(all.width()),
                                               uint32_t(all.height())};
                    xcb_configure_window(
                        w, lockWin,
                        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                        place);
                    xcb_flush(w);
                }
            }
            keepOnTop();
            break;
        }
        case XCB_CIRCULATE_NOTIFY:
        case XCB_VISIBILITY_NOTIFY: keepOnTop(); break;
        case XCB_UNMAP_NOTIFY:
            // Another client unmapped the grab window, which ends the grabs:
            // map it again and take them back.
            if (reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == grabWindow_ && grabWindowShown_) {
                xcb_map_window(w, grabWindow_);
                xcb_flush(w);
                bool keyboard = false, pointer = false;
                if (!regrab_.isActive() && !tryGrab(&keyboard, &pointer)) regrab_.start();
                break;
            }
            // Another client unmapped the lock screen: map it again at once.
            if (reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == lockWin && lock_ && lock_->isVisible()) {
                xcb_map_window(w, lockWin);
                xcb_flush(w);
            }
            break;
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: noticeUngrab(event); break;
        case XCB_FOCUS_IN: {
            noticeUngrab(event);
            // The focus fell back to the root (or to the pointer's window).
            auto* e = reinterpret_cast<xcb_focus_in_event_t*>(event);
            if (e->mode == XCB_NOTIFY_MODE_NORMAL && e->event == root_) takeFocus();
            break;
        }
        case XCB_FOCUS_OUT: {
            noticeUngrab(event);
            // The lock screen or a box over it lost the focus: wherever it
            // went, the right one of ours takes it back.
            auto* e = reinterpret_cast<xcb_focus_out_event_t*>(event);
            if (e->mode == XCB_NOTIFY_MODE_NORMAL && e->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
                (e->event == box_ || isLockWindow(e->event)))
                takeFocus();
            break;
        }
        default: break;
    }
}

void X11LockCore::noticeUngrab(const void* message) {
    // Our grab ended without us (a popup's grab and ungrab on our connection,
    // the server's grab-breaking keys): take it back. The focus events of a
    // keyboard grab's end go to the grab window (the root, or beside a keeper
    // the program's own grab window) and to the window with the focus, which
    // may be another client's; the crossing events of a
    // pointer grab's end go to the window under the pointer, the lock window.
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    uint8_t mode = 0;
    switch (event->response_type & ~0x80) {
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: mode = reinterpret_cast<const xcb_focus_in_event_t*>(event)->mode; break;
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: mode = reinterpret_cast<const xcb_enter_notify_event_t*>(event)->mode; break;
        default: return;
    }
    if (mode == XCB_NOTIFY_MODE_UNGRAB) retakeGrabs();
}

bool X11LockCore::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Runs inside Qt's event dispatch: a failure here must end here.
    bool handled = false;
    const std::optional<Fault> fault = RunCatchingFaults([&] {
        try {
            handled = filterKeyEvent(eventType, message);
        } catch (...) {
            std::fprintf(stderr, "ktvr: lock core: error while handing on a key\n");
        }
    });
    if (fault) std::fprintf(stderr, "ktvr: lock core: fault (%s) while handing on a key\n", FaultKindName(fault->kind));
    return handled;
}

bool X11LockCore::filterKeyEvent(const QByteArray& eventType, void* message) {
    if (!engaged_ || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    // The end of a grab seen by one of Qt's windows (a box over the lock with
    // the focus) counts as much as one seen by the core's own connection.
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT || type == XCB_ENTER_NOTIFY || type == XCB_LEAVE_NOTIFY) {
        noticeUngrab(event);
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    // With the focus on another client's window, the grab reports keys against
    // the root, where no window of ours would see them: hand them to the
    // window of the lock that should have them, and take the focus back.
    auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (e->event != root_ && (grabWindow_ == XCB_NONE || e->event != grabWindow_)) return false;
    e->event = focusTarget();
    takeFocus();
    return false;
}

}  // namespace platform
