#pragma once
// Helpers that act on the lock screen as a user would.
#include <QString>

namespace lock {
class LockScreen;
}

namespace testing_support {

// Presses a key where the keyboard goes: the focused control, or the window.
void pressKey(lock::LockScreen& screen, int qtKey, const QString& text = QString());
void typeText(lock::LockScreen& screen, const QString& text);
void pressEnter(lock::LockScreen& screen);

// Turns the event loop until the lock's first frame is on the screen (the
// lock screen painted, and the desktop double saying it shows); false when
// that has not happened within a few seconds.
bool waitForFirstFrame(lock::LockScreen& screen);

class VirtualClock;
// Unlocks as a user does: Enter, the password at the next tick, then
// "Activate" once the tick after has accepted it.
void unlockWith(lock::LockScreen& screen, VirtualClock& clock, const QString& password);

}  // namespace testing_support
