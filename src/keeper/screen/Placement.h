#pragma once
// Where a screen model (lockengine/screen/ScreenModel.h) goes on one output
// or monitor: the design is kept at its size, centred, where the output holds
// it, and shrunk as a whole, fonts included, where it does not; then
// multiplied by the output's scale for its buffer. Items held to an edge of
// the output stretch along it.
#include "lockengine/screen/ScreenModel.h"

namespace keeper::screen {

using lockengine::screen::Box;
using lockengine::screen::Colour;
using lockengine::screen::kDesignHeight;
using lockengine::screen::kDesignWidth;
using lockengine::screen::ScreenItem;
using lockengine::screen::ScreenModel;

// The design on one output: its size in logical pixels (a Wayland lock
// surface's configured size, an X monitor's size) and its integer scale.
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

}  // namespace keeper::screen
