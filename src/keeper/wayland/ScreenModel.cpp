/*
 * Builds the lock screen's content for a shade and maps design coordinates onto one output's
 * buffer. Placement shrinks and centres in logical pixels, and multiplies by the output's scale
 * only as the last step.
 */
#include "keeper/wayland/ScreenModel.h"

#include <algorithm>
#include <cmath>

namespace keeper::wayland {

ScreenModel KeeperScreen(Shade shade) {
    static constexpr Colour shades[] = {{0x00, 0x80, 0x80}, {0x00, 0x68, 0x68}, {0x00, 0x98, 0x98}, {0x80, 0x00, 0x00}};
    ScreenModel model;
    // The shade is the index, so the table must keep the order of enum Shade.
    model.background = shades[int(shade)];
    ScreenItem message;
    message.box = Box{0, (kDesignHeight - 24) / 2, kDesignWidth, 24};
    message.text = "KTVR: the system is locked. Type your password and press Enter.";
    message.filled = true;
    model.items.push_back(message);
    return model;
}

Placement::Placement(int logicalWidth, int logicalHeight, int outputScale)
    : width_(std::max(logicalWidth, 0)), height_(std::max(logicalHeight, 0)), outputScale_(std::max(outputScale, 1)) {
    const double fitsWidth = double(width_) / kDesignWidth, fitsHeight = double(height_) / kDesignHeight;
    // The tighter side decides: 640 x 480 gives 0.791 and 0.788, so 0.788 is used. The design
    // becomes 638 x 480, with its corner at (1, 0). A 1920 x 1080 output stays at 1.
    layoutScale_ = std::clamp(std::min(fitsWidth, fitsHeight), 0.0, 1.0);
    originX_ = (width_ - scaled(kDesignWidth)) / 2;
    originY_ = (height_ - scaled(kDesignHeight)) / 2;
}

int Placement::scaled(int designPixels) const {
    if (layoutScale_ >= 1.0) return designPixels;
    return int(std::lround(designPixels * layoutScale_));
}

Box Placement::place(const Box& d) const {
    // Both edges are scaled, so that neighbours stay neighbours.
    const int left = scaled(d.left), top = scaled(d.top);
    const int right = scaled(d.left + d.width), bottom = scaled(d.top + d.height);
    const int s = outputScale_;
    return Box{(originX_ + left) * s, (originY_ + top) * s, (right - left) * s, (bottom - top) * s};
}

}  // namespace keeper::wayland
