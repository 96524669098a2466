#pragma once
// Where a screen model (lockengine/wayland/ScreenModel.h) goes on one output:
// Placement puts the design there as the X11 lock screen does on a monitor:
// kept at its size, centred, where the output holds it, and shrunk as a
// whole, fonts included, where it does not; then multiplied by the output's
// scale for its buffer. Items held to an edge of the output stretch along it.
// And the keeper's own password entry, a model of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "lockengine/wayland/ScreenModel.h"

namespace keeper::wayland {

// The keeper's own password entry: its cover's shades, as on X11.
enum class Shade { Calm, Typing, TypingToo, Wrong };
ScreenModel KeeperScreen(Shade shade);

// The design on one output: its size in logical pixels (the lock surface's
// configured size) and its integer scale.
class Placement {
public:
    Placement(int logicalWidth, int logicalHeight, int outputScale);
    int outputScale() const { return outputScale_; }
    int bufferWidth() const { return width_ * outputScale_; }
    int bufferHeight() const { return height_ * outputScale_; }
    // 1 where the design fits the output; below 1 where it is shrunk to fit.
    double layoutScale() const { return layoutScale_; }
    // A design rectangle in buffer pixels.
    Box place(const Box& design) const;
    // An item's rectangle in buffer pixels, held to its edge where it has one.
    Box place(const ScreenItem& item) const;
    // The design point under a buffer pixel. False outside the design.
    bool designPoint(int bufferX, int bufferY, int* x, int* y) const;
    // A design font size in the buffer's points (at 96 pixels an inch).
    double points(double designPoints) const { return designPoints * layoutScale_ * outputScale_; }

private:
    int scaled(int designPixels) const;
    int width_, height_, outputScale_;
    double layoutScale_ = 1;
    int originX_ = 0, originY_ = 0;  // the design's top-left corner, logical pixels
};

}  // namespace keeper::wayland
