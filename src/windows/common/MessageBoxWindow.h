#pragma once
// The program's message boxes as windows: the real service behind MsgBox
// (services/runtime/MessageBox.h). Over the lock a box stands above the lock
// screen without a title bar; before the lock is up it first lets the keeper
// go, since a box under the keeper's grabs could never be answered.
#include "services/runtime/MessageBox.h"

namespace platform {

// Makes MsgBox show real windows; the program calls it once at start.
void InstallMessageBoxWindows();

}  // namespace platform
