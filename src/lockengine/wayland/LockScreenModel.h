#pragma once
// What a lock screen window shows, as the Wayland keeper draws it: its
// background and each visible control (labels, entry fields, buttons, plain
// coloured frames) with its place, colours, font and text. The window is laid
// out at the design's size; a control along one of its edges, running that
// edge's whole length, is a band along that edge of every output.
//
// A box of the program's own open over the lock (a message box such as
// "Password Accepted.") is part of what the lock shows: it is drawn centred
// on the design, over the lock screen, and gets the keys and the clicks on it
// until it closes.
#include <QPoint>

#include "lockengine/screen/ScreenModel.h"

class QWidget;

namespace platform {

lockengine::screen::ScreenModel DescribeLockScreen(const QWidget& lockScreen);

// The box open over the lock screen and its top-left corner in the design;
// no window when none is open.
struct BoxOverLock {
    QWidget* window = nullptr;
    QPoint origin;
};
BoxOverLock BoxOver(const QWidget& lockScreen);

}  // namespace platform
