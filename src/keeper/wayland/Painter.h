#pragma once
// Draws a screen model, placed on one output, into a 32-bit image (XRGB, as
// a wl_shm buffer of format XRGB8888 holds it) with cairo, texts with pango.
#include <cstdint>

#include "keeper/wayland/ScreenModel.h"

namespace keeper::wayland {

// `pixels` holds placement.bufferHeight() rows of `stride` bytes.
void Paint(std::uint8_t* pixels, int stride, const ScreenModel& model, const Placement& placement);

}  // namespace keeper::wayland
