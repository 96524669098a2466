#pragma once
// The lock core on an X11 display: takes the keyboard and the pointer for the
// lock screen, keeps the lock screen above every other client's window and
// mapped over every monitor, and tells logind the session is locked. It acts
// only on X events (no polling), so a locked, idle screen costs nothing.
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "platform/LockDesktop.h"

namespace platform {

class X11LockCore final : public LockDesktop, public QAbstractNativeEventFilter {
public:
    // Null when the program does not run on an X11 display.
    static X11LockCore* create();
    ~X11LockCore() override;

    bool hideDesktop(QWidget* lockScreen) override;
    void showDesktop() override;
    void setScreenSaverRunning(bool running) override;
    bool engaged() const override { return engaged_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // How long a grab held by another client is waited for.
    static constexpr int kGrabTimeoutMs = 3000;

private:
    X11LockCore(void* connection, std::uint32_t root);
    bool grabInput();
    void ungrabInput();
    void keepOnTop();
    void coverScreens();
    void takeFocus();
    std::uint32_t lockWindow() const;
    bool isOwnWindow(std::uint32_t window) const;

    void* connection_;  // xcb_connection_t, shared with Qt
    std::uint32_t root_;
    QPointer<QWidget> lock_;
    bool engaged_ = false;
    std::uint32_t savedRootMask_ = 0;
    QMetaObject::Connection screensChanged_[2];
};

}  // namespace platform
