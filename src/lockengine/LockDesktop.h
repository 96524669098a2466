#pragma once
// What the lock screen asks of the desktop while it is up: that nothing but the
// lock screen can be reached, and that the session knows it is locked.
#include <string>

class QWidget;

namespace platform {

// Why the last hideDesktop() failed.
enum class FailureReason {
    None,
    HeldByAnotherClient,  // another program held the keyboard or the pointer to the end
    NotTaken,             // refused for another reason, or no answer
};

class LockDesktop {
public:
    virtual ~LockDesktop() = default;
    // Takes keyboard and pointer for `lockScreen` and keeps every other window
    // out of reach until showDesktop(). False when the desktop could not be
    // taken: nothing is held then, and the caller must not claim a lock.
    virtual bool hideDesktop(QWidget* lockScreen) = 0;
    // Gives the desktop back.
    virtual void showDesktop() = 0;
    // Tells the session that a screen saver (the lock) runs, or no longer does.
    virtual void setScreenSaverRunning(bool running) = 0;
    // True from a successful hideDesktop() until showDesktop().
    virtual bool engaged() const = 0;
    // False where the program cannot lock this kind of desktop at all.
    virtual bool supported() const { return true; }
    // Why not, for the user, when supported() is false.
    virtual std::string unsupportedReason() const;
    // True where the lock screen is drawn by the lock keeper from what the
    // window describes, and the window itself is never put on the screen (a
    // Wayland session): it is laid out at its design size then.
    virtual bool drawsLockScreen() const { return false; }
    // Why the last hideDesktop() returned false; None after a success.
    virtual FailureReason lastFailure() const { return FailureReason::None; }
    // Waits until the display has carried out everything asked of it so far
    // (windows shown, pictures drawn), then tells whether the lock screen is
    // shown where it stays: mapped, and inside the keeper's cover when the
    // keeper has one, which takes the window in and so maps it anew.
    virtual bool onScreen(QWidget* lockScreen) {
        (void)lockScreen;
        return true;
    }
    // Asked once the lock screen is on the screen and has just been painted:
    // whether the screen shows the picture it painted, where the display can
    // tell (a window mapped anew shows what was there before until it is
    // painted again).
    virtual bool showsAsPainted(QWidget* lockScreen) {
        (void)lockScreen;
        return true;
    }
};

LockDesktop& lockDesktop();
void setLockDesktop(LockDesktop* desktop);  // nullptr restores the default

}  // namespace platform
