#pragma once
// The lock on a Wayland session: the compositor holds it (ext-session-lock-v1)
// for the lock keeper, ktvr-keeper-wayland, which puts a lock surface on every
// output and draws there what the program's lock screen shows. The lock
// screen itself stays a window of the program's that is never put on the
// screen: it keeps its behaviour (its keys, its countdowns, its texts), the
// keeper is told what it looks like whenever that changes, and the keys and
// clicks the keeper gets on its surfaces are handed to it as if typed and
// clicked on it. Should the program die, the compositor keeps the session
// locked and the keeper takes the password; should the keeper die, the
// compositor keeps it locked and a new keeper takes the lock over.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "lockengine/LockDesktop.h"

namespace platform {

class LockKeeper;

class WaylandLockDesktop final : public QObject, public LockDesktop {
public:
    // Null when the program does not run in a Wayland session.
    static WaylandLockDesktop* create();
    // create() makes it for a Wayland session; tests make their own.
    WaylandLockDesktop() = default;

    bool hideDesktop(QWidget* lockScreen) override;
    void showDesktop() override;
    void setScreenSaverRunning(bool running) override;
    bool engaged() const override { return engaged_; }
    bool supported() const override;
    std::string unsupportedReason() const override;
    FailureReason lastFailure() const override { return lastFailure_; }
    bool onScreen(QWidget* lockScreen) override { return engaged_ && lockScreen == lock_; }
    bool drawsLockScreen() const override { return true; }

    // How long the compositor is given to lock (every output must have shown
    // its first frame), and the keeper to unlock.
    static constexpr int kLockTimeoutMs = 5000;
    static constexpr int kUnlockTimeoutMs = 2000;
    // How long the keeper is given to say what it is, at the first question.
    static constexpr int kHelloTimeoutMs = 2000;

private:
    LockKeeper* keeper() const;
    // Tells the keeper what the lock screen shows, when it changed.
    void sendScreen();
    void deliverKey(std::uint32_t keysym, const std::string& text);
    void deliverClick(int x, int y);

    QPointer<QWidget> lock_;
    bool engaged_ = false;
    QMetaObject::Connection idle_;
    std::string lastScreen_;
    FailureReason lastFailure_ = FailureReason::None;
    mutable bool helloAwaited_ = false;  // the keeper's hello has been waited for once
};

}  // namespace platform
