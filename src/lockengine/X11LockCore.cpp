#include "lockengine/X11LockCore.h"

#include "lockengine/DesktopKind.h"
#include "services/guard/Faults.h"
#include "lockengine/GrabWaitNotice.h"
#include "lockengine/LockKeeper.h"
#include "services/session/LoginSession.h"
#include "lockengine/Monitors.h"

#include <QApplication>
#include <QImage>
#include <QRegion>
#include <QSysInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>  // for QNativeInterface::QX11Application

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <xcb/xcb.h>  // for xcb_configure_window, xcb_set_input_focus

#include "lockengine/x11/Display.h"
#include "lockengine/x11/Grabs.h"
#include "lockengine/x11/KeepOnTop.h"
#include "lockengine/x11/Overlay.h"
#include "lockengine/x11/XcbReply.h"

namespace platform {

using namespace lockengine::x11;

namespace {

xcb_connection_t* xcb(void* c) { return static_cast<xcb_connection_t*>(c); }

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
    auto* core = new X11LockCore(x11->connection(), watch, ScreenOf(watch, screen)->root);
    core->screenNumber_ = screen;
    return core;
}

X11LockCore::X11LockCore(void* qtConnection, void* watchConnection, uint32_t root)
    : qt_(qtConnection), watch_(watchConnection), qtWindows_(ClientIds::Of(xcb(qtConnection))), root_(root) {
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(xcb(watch_)), QSocketNotifier::Read);
    notifier_->setEnabled(false);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { watchEvents(); });
    // A grab lost while locked is taken back; another client may hold one a
    // while, so this keeps trying without stopping the event loop.
    regrab_.setInterval(kRegrabFastMs);
    regrab_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&regrab_, &QTimer::timeout, [this] {
        GrabState grabs;
        if (!engaged_ || tryGrab(grabs)) {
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

bool X11LockCore::tryGrab(GrabState& grabs) { return GrabMissing(xcb(qt_), grabTarget(), grabs); }

bool X11LockCore::grabInput() {
    GrabState grabs;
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
        if (tryGrab(grabs)) break;
        if (waited.elapsed() > kGrabTimeoutMs || !lock_) {
            ungrabInput();
            lastFailure_ = grabs.heldElsewhere() ? FailureReason::HeldByAnotherClient : FailureReason::NotTaken;
            std::fprintf(stderr, "ktvr: lock core: no grab (keyboard status %d, pointer status %d)\n",
                         grabs.keyboard ? 0 : int(grabs.keyboardStatus), grabs.pointer ? 0 : int(grabs.pointerStatus));
            return false;
        }
        if (waited.elapsed() >= kWaitNoticeMs) {
            if (!notice) notice = std::make_unique<GrabWaitNotice>();
            notice->show(GrabWaitText(grabs.keyboard, grabs.pointer));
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
    GrabState grabs;
    if (tryGrab(grabs)) return;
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
    if (!CompositeAvailable(c, false)) return;
    if (hold) {
        overlayHeld_ = HoldOverlay(c, root_) != XCB_NONE;
    } else {
        ReleaseOverlay(c, root_);
        xcb_flush(c);
        overlayHeld_ = false;
    }
}

GrabTarget X11LockCore::grabTarget() const {
    // With a keeper, the grabs are made on a window of the program's own,
    // which the keeper can end them by; without one, on the root, which no
    // other client can take away. The program's own windows get their keys
    // and clicks as usual.
    return GrabTarget{grabWindowShown_ ? grabWindow_ : root_, true, kPointerEvents};
}

void X11LockCore::showGrabWindow(bool show) {
    xcb_connection_t* c = xcb(qt_);
    if (show && grabWindow_ == XCB_NONE) {
        grabWindow_ = CreateGrabWindow(c, root_, 0);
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
    // The keeper's grab window is mapped again at once: it stays the
    // keeper's way to take the grabs back should the program end.
    GrabState grabs;
    const bool held = TakeGrabsOver(xcb(qt_), grabTarget(), TakeOver{keeperGrabWindow, XCB_NONE, true}, grabs);
    if (!held) ungrabInput();
    return held;
}

void X11LockCore::ungrabInput() {
    GrabState grabs;
    ReleaseGrabs(xcb(qt_), grabs);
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
    // keeper's cover, where the root's events no longer tell of it. And its
    // children: any made by another client are destroyed.
    const uint32_t lockMask = on ? XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                       XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE |
                                       XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
                                 : 0;
    if (lock_) {
        xcb_change_window_attributes(w, lockWindow(), XCB_CW_EVENT_MASK, &lockMask);
        if (on) destroyForeignChildren(lockWindow());
    }
    watchCompositingManager(on);
    xcb_flush(w);
}

// A compositing manager started or stopped while locked: the keeper moves
// the lock out of the overlay or into it, and the program lets go of the
// overlay while one runs, or holds it again. Held without a manager to paint
// it, the overlay would stand over the lock with a picture that never changes
// (managers that paint the root itself, as xcompmgr does, never take it).
void X11LockCore::watchCompositingManager(bool on) {
    if (managerWatch_.open(xcb(watch_))) managerWatch_.watch(root_, managerAtom(), on);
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
    XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, treeCookie, nullptr)};
    XcbReply<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr)};
    if (!tree || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    // Beside a keeper the lock screen is taken into its cover in the
    // composite overlay, which unmaps it and maps it again: only a picture
    // drawn there stays. Not while a compositing manager runs: the manager
    // paints over the overlay, so the keeper leaves the lock on the root.
    return !(LockKeeper::instance() && overlayHeld_) || tree->parent != root_ || compositing();
}

bool X11LockCore::showsAsPainted(QWidget* lockScreen) {
    if (!engaged_ || lockScreen != lock_) return false;
    // With a compositing manager the screen is the manager's picture.
    if (compositing()) return true;
    xcb_connection_t* c = xcb(qt_);
    const xcb_screen_t* screen = ScreenOf(c, screenNumber_);
    // Where Qt's pixels are not the screen's one for one, nothing can be
    // compared: taken as drawn, as the map state says.
    if (!screen || lockScreen->devicePixelRatioF() != 1.0 || screen->root_depth != 24 ||
        xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return true;
    XcbReply<xcb_translate_coordinates_reply_t> at{
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, lockWindow(), root_, 0, 0), nullptr)};
    if (!at) return false;
    // The rows of the window that lie on the root, all asked for at once.
    const int left = std::max(0, int(at->dst_x)), top = std::max(0, int(at->dst_y));
    const int right = std::min(int(screen->width_in_pixels), at->dst_x + lockScreen->width());
    const int bottom = std::min(int(screen->height_in_pixels), at->dst_y + lockScreen->height());
    if (right <= left || bottom <= top) return false;
    const int width = right - left;
    constexpr int kRows = 8;
    xcb_get_image_cookie_t cookies[kRows];
    int rows[kRows];
    for (int k = 0; k < kRows; ++k) {
        rows[k] = top + (2 * k + 1) * (bottom - top) / (2 * kRows);
        cookies[k] = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(left), int16_t(rows[k]),
                                   uint16_t(width), 1, ~0u);
    }
    long same = 0, compared = 0;
    bool unreadable = false;
    QImage painted(width, 1, QImage::Format_RGB32);
    for (int k = 0; k < kRows; ++k) {
        XcbReply<xcb_get_image_reply_t> shown{xcb_get_image_reply(c, cookies[k], nullptr)};
        if (!shown) {
            unreadable = true;
            continue;
        }
        // Four bytes a pixel, 0x00RRGGBB, least significant byte first (as
        // asked above); at three bytes a pixel nothing is compared.
        if (xcb_get_image_data_length(shown.get()) < width * 4) continue;
        painted.fill(Qt::black);
        lockScreen->render(&painted, QPoint(), QRegion(left - at->dst_x, rows[k] - at->dst_y, width, 1));
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(shown.get()));
        const auto* own = reinterpret_cast<const uint32_t*>(painted.constScanLine(0));
        for (int x = 0; x < width; ++x) same += (pixels[x] & 0xFFFFFF) == (own[x] & 0xFFFFFF);
        compared += width;
    }
    if (unreadable) return false;
    // A text box's blinking cursor may differ by a few pixels.
    return compared == 0 || same * 100 >= compared * 99;
}

// _NET_WM_CM_Sn: asked of the server once, it names the same atom for the
// server's whole life.
uint32_t X11LockCore::managerAtom() const {
    if (managerAtom_ == XCB_NONE) managerAtom_ = CompositingManagerAtom(xcb(qt_), screenNumber_);
    return managerAtom_;
}

bool X11LockCore::compositing() const { return CompositingManagerRuns(xcb(qt_), managerAtom()); }

void X11LockCore::markOpaque(uint32_t window) const {
    MarkOpaque(xcb(qt_), window, InternAtom(xcb(qt_), "_NET_WM_WINDOW_OPACITY"));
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
        // Its children, as the lock screen's.
        const uint32_t boxMask =
            XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(w, target, XCB_CW_EVENT_MASK, &boxMask);
        destroyForeignChildren(target);
        box_ = target;
    }
    XcbReply<xcb_get_input_focus_reply_t> focus{xcb_get_input_focus_reply(w, xcb_get_input_focus(w), nullptr)};
    if (focus && focus->focus == target) return;
    // Refused while the window is not viewable; its map event brings us back.
    xcb_set_input_focus(w, XCB_INPUT_FOCUS_POINTER_ROOT, target, XCB_CURRENT_TIME);
    xcb_flush(w);
}

void X11LockCore::keepOnTop() {
    if (!lock_ || !lock_->isVisible()) return;
    // Above the lock screen stand only its own boxes.
    xcb_connection_t* w = xcb(watch_);
    if (KeepOnTop(
            w, root_, lockWindow(), [this](xcb_window_t window) { return isLockWindow(window); },
            OwnWindows::AlreadyAbove))
        xcb_flush(w);
}

bool X11LockCore::destroyForeignChild(const void* message) {
    xcb_window_t parent = XCB_NONE;
    const xcb_window_t child = ChildShown(static_cast<const xcb_generic_event_t*>(message), &parent);
    if (child == XCB_NONE || qtWindows_.made(child) || (parent != box_ && !isLockWindow(parent))) return false;
    xcb_destroy_window(xcb(watch_), child);
    xcb_flush(xcb(watch_));
    return true;
}

void X11LockCore::destroyForeignChildren(uint32_t window) {
    xcb_connection_t* w = xcb(watch_);
    if (DestroyForeignChildren(w, window, [this](xcb_window_t child) { return qtWindows_.made(child); })) xcb_flush(w);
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
    bool managerRuns = false;
    if (managerWatch_.ownerChanged(event, &managerRuns)) {
        if (LockKeeper::instance()) holdOverlay(!managerRuns);
        return;
    }
    if (destroyForeignChild(event)) return;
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
                GrabState grabs;
                if (!regrab_.isActive() && !tryGrab(grabs)) regrab_.start();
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
