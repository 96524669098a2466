#pragma once
// Draws a screen model, placed on one output or monitor, with cairo, texts
// with pango: the one drawing of the lock screen, whichever display shows it.
#include <cstdint>

#include "keeper/screen/Placement.h"

typedef struct _cairo cairo_t;

namespace keeper::screen {

// Into a 32-bit image (XRGB, as a wl_shm buffer of format XRGB8888 holds it):
// `pixels` holds placement.bufferHeight() rows of `stride` bytes.
void Paint(std::uint8_t* pixels, int stride, const ScreenModel& model, const Placement& placement);
// Onto any cairo surface (an X pixmap, say), its top-left corner the
// placement's.
void Paint(cairo_t* cr, const ScreenModel& model, const Placement& placement);

}  // namespace keeper::screen
