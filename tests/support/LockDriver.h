#pragma once
// Helpers that act on the lock screen as a user would.
#include <QString>

namespace lock {
class Stop1;
}

namespace testing_support {

// Presses a key where the keyboard goes: the focused control, or the window.
void pressKey(lock::Stop1& screen, int qtKey, const QString& text = QString());
void typeText(lock::Stop1& screen, const QString& text);
void pressEnter(lock::Stop1& screen);

// Turns the event loop until the lock's first frame is on the screen (the
// lock screen painted, and the desktop double saying it shows); false when
// that has not happened within a few seconds.
bool waitForFirstFrame(lock::Stop1& screen);

class VirtualClock;
// Unlocks as a user does: Enter, the password at the next tick, then
// "Activate" once the tick after has accepted it.
void unlockWith(lock::Stop1& screen, VirtualClock& clock, const QString& password);

}  // namespace testing_support
