#include "keeper/screen/Placement.h"

#include <algorithm>
#include <cmath>

namespace keeper::screen {

Placement::Placement(int logicalWidth, int logicalHeight, int outputScale)
    : width_(std::max(logicalWidth, 0)), height_(std::max(logicalHeight, 0)), outputScale_(std::max(outputScale, 1)) {
    const double fitsWidth = double(width_) / kDesignWidth, fitsHeight = double(height_) / kDesignHeight;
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

Box Placement::place(const ScreenItem& item) const {
    const Box& d = item.box;
    const int s = outputScale_;
    switch (item.edge) {
        case ScreenItem::Edge::None: break;
        case ScreenItem::Edge::Top: {
            const int top = scaled(d.top), bottom = scaled(d.top + d.height);
            return Box{0, top * s, width_ * s, (bottom - top) * s};
        }
        case ScreenItem::Edge::Bottom: {
            // Its distance from the bottom is the design's.
            const int fromBottom = scaled(kDesignHeight - d.top - d.height), height = scaled(d.height);
            return Box{0, (height_ - fromBottom - height) * s, width_ * s, height * s};
        }
        case ScreenItem::Edge::Left:
        case ScreenItem::Edge::Right: {
            const int top = scaled(d.top), bottom = height_ - scaled(kDesignHeight - d.top - d.height);
            const int width = scaled(d.width);
            const int left = item.edge == ScreenItem::Edge::Left
                                 ? scaled(d.left)
                                 : width_ - scaled(kDesignWidth - d.left - d.width) - width;
            return Box{left * s, top * s, width * s, std::max(bottom - top, 0) * s};
        }
    }
    return place(d);
}

bool Placement::designPoint(int bufferX, int bufferY, int* x, int* y) const {
    const int s = outputScale_;
    if (layoutScale_ <= 0 || bufferX < 0 || bufferY < 0 || bufferX >= bufferWidth() || bufferY >= bufferHeight())
        return false;
    // The logical pixel, from the design's corner: within the design as it
    // is drawn, then back to the design's own pixels.
    const int lx = bufferX / s - originX_, ly = bufferY / s - originY_;
    if (lx < 0 || ly < 0 || lx >= scaled(kDesignWidth) || ly >= scaled(kDesignHeight)) return false;
    *x = std::min(int(std::floor(lx / layoutScale_)), kDesignWidth - 1);
    *y = std::min(int(std::floor(ly / layoutScale_)), kDesignHeight - 1);
    return true;
}

}  // namespace keeper::screen
