#pragma once
// What a lock screen window shows, as the Wayland keeper draws it: its
// background and each visible control (labels, entry fields, buttons, plain
// coloured frames) with its place, colours, font and text. The window is laid
// out at the design's size; a control along one of its edges, running that
// edge's whole length, is a band along that edge of every output.
#include "lockengine/wayland/ScreenModel.h"

class QWidget;

namespace platform {

keeper::wayland::ScreenModel DescribeLockScreen(const QWidget& lockScreen);

}  // namespace platform
