#pragma once
// The lock core on an X11 display: takes the keyboard and the pointer for the
// lock screen, keeps the lock screen over every monitor, mapped and above
// every other client's window, and tells logind the session is locked. It acts
// only on X events (no polling), so a locked, idle screen costs nothing.
//
// Grabs are made on Qt's own X connection, so that the lock screen and its
// boxes receive the keys and clicks. The windows of other clients are watched
// on a second connection of the core's own: event masks belong to a
// connection, and Qt's masks on the root stay as Qt set them. That one makes
// no resource (no window, no picture, no font): XKillClient names the client
// to close by one of its resources, so no other client can have the server
// close it. Qt's connection closed so ends the program, and the keeper takes
// that lock over as from any program that ended.
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "lockengine/LockDesktop.h"
#include "lockengine/x11/CompositingWatch.h"
#include "lockengine/x11/ForeignChildren.h"

class QSocketNotifier;

namespace lockengine::x11 {
struct GrabState;
struct GrabTarget;
}  // namespace lockengine::x11

namespace platform {

class X11LockCore final : public LockDesktop, public QAbstractNativeEventFilter {
public:
    // Null when the program does not run on an X11 desktop (a Wayland session
    // with an X server beside it included: grabs there would hold nothing).
    static X11LockCore* create();
    ~X11LockCore() override;

    bool hideDesktop(QWidget* lockScreen) override;
    void showDesktop() override;
    void setScreenSaverRunning(bool running) override;
    bool engaged() const override { return engaged_; }
    FailureReason lastFailure() const override { return lastFailure_; }
    bool onScreen(QWidget* lockScreen) override;
    // Without a compositing manager the screen holds the window's own
    // pixels: eight rows of it are read back from the root and compared with
    // the lock screen's own rendering of them.
    bool showsAsPainted(QWidget* lockScreen) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // How long a grab held by another client is waited for.
    static constexpr int kGrabTimeoutMs = 3000;
    // After this much of that wait a plain window says what is waited for.
    static constexpr int kWaitNoticeMs = 100;
    // How often a grab lost while locked is tried again: at once, then at
    // this pace for a second, then ten times slower.
    static constexpr int kRegrabFastMs = 10;
    static constexpr int kRegrabSlowMs = 100;

private:
    X11LockCore(void* qtConnection, void* watchConnection, std::uint32_t root);
    bool filterKeyEvent(const QByteArray& eventType, void* message);
    // One attempt at each grab `grabs` misses.
    bool tryGrab(lockengine::x11::GrabState& grabs);
    bool grabInput();
    void ungrabInput();
    // A grab of ours was ended by someone else (the server's grab-breaking
    // keys, a popup's ungrab on our connection): take both back.
    void retakeGrabs();
    // Acts on a focus or crossing event that says a grab ended.
    void noticeUngrab(const void* event);
    void watchEvents();
    void onWatchedEvent(void* event);
    void keepOnTop();
    void coverScreens();
    // Gives the keyboard's focus to the window that should have it: the top
    // box shown over the lock, or else the lock screen.
    void takeFocus();
    std::uint32_t focusTarget() const;
    std::uint32_t lockWindow() const;
    // The lock screen and the boxes shown over it: the only windows allowed
    // above the lock and to have the keyboard.
    bool isLockWindow(std::uint32_t window) const;
    void setWatchMasks(bool on);
    // Another client's window made or mapped inside the lock screen or a box
    // over it would show over the lock: destroyed (ForeignChildren.h). True
    // when `event` was one.
    bool destroyForeignChild(const void* event);
    // Those made before the watch began.
    void destroyForeignChildren(std::uint32_t window);
    // The window the grabs are made on, and the program's own one for them.
    lockengine::x11::GrabTarget grabTarget() const;
    void showGrabWindow(bool show);
    bool takeOverFromKeeper(std::uint32_t keeperGrabWindow);
    void holdOverlay(bool hold);
    // A compositing manager runs (_NET_WM_CM_Sn has an owner).
    bool compositing() const;
    void watchCompositingManager(bool on);
    lockengine::x11::CompositingWatch managerWatch_;
    void markOpaque(uint32_t window) const;
    uint32_t managerAtom() const;
    mutable uint32_t managerAtom_ = 0;  // XCB_NONE until asked
    int screenNumber_ = 0;

    std::uint32_t box_ = 0;  // the last box over the lock whose focus is watched
    void* qt_;               // xcb_connection_t of Qt
    void* watch_;            // xcb_connection_t of the core
    // The windows Qt's connection makes, the lock's own.
    lockengine::x11::ClientIds qtWindows_;
    std::uint32_t root_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer regrab_;
    QPointer<QWidget> lock_;
    bool engaged_ = false;
    std::uint32_t grabWindow_ = 0;  // XCB_NONE until first needed
    bool grabWindowShown_ = false;
    bool overlayHeld_ = false;
    bool grabbing_ = false;  // grabInput() waits for a grab; events are handled meanwhile
    int regrabTries_ = 0;
    FailureReason lastFailure_ = FailureReason::None;
    QMetaObject::Connection screensChanged_[2];
};

}  // namespace platform
