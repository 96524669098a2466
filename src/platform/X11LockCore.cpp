#include "platform/X11LockCore.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusObjectPath>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>  // for QNativeInterface::QX11Application

#include <cstdio>
#include <cstdlib>
#include <unistd.h>  // for usleep, getpid

#include <xcb/xcb.h>  // for xcb_grab_keyboard, xcb_grab_pointer, xcb_configure_window

namespace platform {
namespace {

xcb_connection_t* xcb(void* c) { return static_cast<xcb_connection_t*>(c); }

template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

constexpr uint32_t kPointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

// Tells logind that this session is locked (LockedHint). Both calls are
// asynchronous: a missing system bus or logind changes nothing else, and the
// lock never waits for them.
void setLockedHint(bool locked) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    QDBusMessage find = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
    find << quint32(::getpid());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(find, 2000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [locked](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> session = *w;
        if (session.isError()) return;
        QDBusMessage set = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), session.value().path(),
            QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetLockedHint"));
        set << locked;
        QDBusConnection::systemBus().asyncCall(set);
    });
}

}  // namespace

X11LockCore* X11LockCore::create() {
    auto* x11 = qApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    xcb_connection_t* c = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return new X11LockCore(c, it.data->root);
}

X11LockCore::X11LockCore(void* connection, uint32_t root) : connection_(connection), root_(root) {}

X11LockCore::~X11LockCore() {
    if (engaged_) showDesktop();
}

uint32_t X11LockCore::lockWindow() const { return lock_ ? uint32_t(lock_->winId()) : XCB_NONE; }

bool X11LockCore::isOwnWindow(uint32_t window) const {
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && uint32_t(w->winId()) == window) return true;
    return false;
}

bool X11LockCore::grabInput() {
    xcb_connection_t* c = xcb(connection_);
    bool keyboard = false, pointer = false;
    // Another client may hold a grab for a moment (a menu, a drag, a probe):
    // try again soon, then less often, but not for ever.
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0; waited.elapsed() <= kGrabTimeoutMs; ++attempt) {
        if (!keyboard) {
            Freed<xcb_grab_keyboard_reply_t> r{xcb_grab_keyboard_reply(
                c,
                xcb_grab_keyboard(c, 1, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr)};
            keyboard = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        }
        if (!pointer) {
            Freed<xcb_grab_pointer_reply_t> r{xcb_grab_pointer_reply(
                c,
                xcb_grab_pointer(c, 1, root_, kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                 XCB_NONE, XCB_CURRENT_TIME),
                nullptr)};
            pointer = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        }
        if (keyboard && pointer) return true;
        ::usleep(attempt < 50 ? 1'000 : 10'000);
    }
    if (keyboard) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    if (pointer) xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return false;
}

void X11LockCore::ungrabInput() {
    xcb_connection_t* c = xcb(connection_);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
}

bool X11LockCore::hideDesktop(QWidget* lockScreen) {
    if (engaged_) return false;
    xcb_connection_t* c = xcb(connection_);
    // Not managed by the window manager: nothing of its keys, frames or
    // stacking rules comes between the lock screen and the user.
    lockScreen->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
    lock_ = lockScreen;
    coverScreens();

    if (!grabInput()) {
        lock_ = nullptr;
        return false;
    }

    // Hear of every window mapped, raised or moved on the root, keeping the
    // events Qt already asked for.
    Freed<xcb_get_window_attributes_reply_t> attrs{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr)};
    savedRootMask_ = attrs ? attrs->your_event_mask : 0;
    const uint32_t rootMask = savedRootMask_ | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &rootMask);
    // And of the lock window being covered.
    const uint32_t lockWin = lockWindow();
    Freed<xcb_get_window_attributes_reply_t> lockAttrs{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, lockWin), nullptr)};
    const uint32_t lockMask =
        (lockAttrs ? lockAttrs->your_event_mask : 0) | XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c, lockWin, XCB_CW_EVENT_MASK, &lockMask);
    xcb_flush(c);

    qApp->installNativeEventFilter(this);
    screensChanged_[0] = QObject::connect(qGuiApp, &QGuiApplication::screenAdded, lockScreen, [this] { coverScreens(); });
    screensChanged_[1] =
        QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, lockScreen, [this] { coverScreens(); });
    for (QScreen* s : QGuiApplication::screens())
        QObject::connect(s, &QScreen::geometryChanged, lockScreen, [this] { coverScreens(); });
    engaged_ = true;
    return true;
}

void X11LockCore::showDesktop() {
    if (!engaged_) return;
    engaged_ = false;
    qApp->removeNativeEventFilter(this);
    for (auto& connection : screensChanged_) QObject::disconnect(connection);
    if (lock_)
        for (QScreen* s : QGuiApplication::screens()) QObject::disconnect(s, nullptr, lock_, nullptr);
    xcb_connection_t* c = xcb(connection_);
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &savedRootMask_);
    ungrabInput();
    lock_ = nullptr;
}

void X11LockCore::setScreenSaverRunning(bool running) { setLockedHint(running); }

void X11LockCore::coverScreens() {
    if (!lock_) return;
    QRect all;
    for (QScreen* s : QGuiApplication::screens()) all |= s->geometry();
    if (!all.isEmpty() && lock_->geometry() != all) lock_->setGeometry(all);
}

void X11LockCore::takeFocus() {
    xcb_connection_t* c = xcb(connection_);
    Freed<xcb_get_input_focus_reply_t> focus{xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
    if (focus && isOwnWindow(focus->focus)) return;  // the lock screen or one of its boxes has it
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, lockWindow(), XCB_CURRENT_TIME);
    xcb_flush(c);
}

void X11LockCore::keepOnTop() {
    if (!lock_ || !lock_->isVisible()) return;
    xcb_connection_t* c = xcb(connection_);
    const uint32_t lockWin = lockWindow();
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr)};
    if (!tree) return;
    // Children come bottom to top. Above the lock screen stand only the
    // program's own windows (its boxes over the lock); anything else is lifted
    // under it by raising the lock, then the program's windows above it again.
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    const int count = xcb_query_tree_children_length(tree.reply);
    int lockAt = -1;
    for (int i = 0; i < count; ++i)
        if (children[i] == lockWin) lockAt = i;
    if (lockAt < 0) return;
    bool foreignAbove = false;
    for (int i = lockAt + 1; i < count && !foreignAbove; ++i) {
        if (isOwnWindow(children[i])) continue;
        Freed<xcb_get_window_attributes_reply_t> a{
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr)};
        foreignAbove = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    if (!foreignAbove) return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, lockWin, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    for (int i = lockAt + 1; i < count; ++i)
        if (isOwnWindow(children[i])) xcb_configure_window(c, children[i], XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c);
}

bool X11LockCore::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!engaged_ || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint32_t lockWin = lockWindow();
    switch (event->response_type & ~0x80) {
        case XCB_MAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (e->window == lockWin) takeFocus();
            keepOnTop();
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->event == root_ && e->window != lockWin && !isOwnWindow(e->window)) keepOnTop();
            break;
        }
        case XCB_CIRCULATE_NOTIFY:
        case XCB_VISIBILITY_NOTIFY: keepOnTop(); break;
        case XCB_UNMAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            // Another client unmapped the lock screen: map it again at once.
            if (e->window == lockWin && lock_ && lock_->isVisible()) {
                xcb_map_window(xcb(connection_), lockWin);
                xcb_flush(xcb(connection_));
            }
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            // With the focus on another client's window, the grab reports keys
            // against the root, where no window of ours would see them: hand
            // them to the window of the lock that should have them, and take
            // the focus back.
            auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (e->event != root_) break;
            QWidget* target = QApplication::activeModalWidget();
            e->event = target ? uint32_t(target->winId()) : lockWin;
            takeFocus();
            break;
        }
        case XCB_FOCUS_OUT: {
            auto* e = reinterpret_cast<xcb_focus_out_event_t*>(event);
            if (e->event != lockWin) break;
            // A grab can be broken (a client's own grab ending, the server);
            // take it again, then the focus.
            if (e->mode == XCB_NOTIFY_MODE_UNGRAB) grabInput();
            takeFocus();
            break;
        }
        default: break;
    }
    return false;
}

}  // namespace platform
