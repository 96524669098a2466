/*
 * Fits the fixed design onto one monitor rectangle. The constructor settles scale and origin once,
 * and the const queries only read them. Controls are placed from the centred origin, while the
 * bands follow the monitor's edges and only their thickness scales.
 */
#include "windows/lockscreen/LockLayout.h"

#include <algorithm>
#include <cmath>

#include "windows/common/Twips.h"

namespace lock {
namespace {
// The bands' thickness, in twips.
constexpr int kTopBand = 735, kBottomBand = 975, kLeftBand = 630, kRightBand = 735;
}  // namespace

LockLayout::LockLayout(const QRect& monitor) : monitor_(monitor) {
    const double fitsWidth = double(monitor.width()) * ui::kTwipsPerPixel / kLayoutWidthTwips;
    const double fitsHeight = double(monitor.height()) * ui::kTwipsPerPixel / kLayoutHeightTwips;
    // The tighter direction decides: 640 x 480 gives about 0.791 across and 0.788 down, so 0.788.
    // Larger monitors stay at 1.
    scale_ = std::clamp(std::min(fitsWidth, fitsHeight), 0.0, 1.0);
    // Comes after scale_, which scaled() reads; 1024 x 768 at (0, 0) gives (107, 79).
    origin_ = QPoint(monitor.x() + (monitor.width() - scaled(kLayoutWidthTwips)) / 2,
                     monitor.y() + (monitor.height() - scaled(kLayoutHeightTwips)) / 2);
}

int LockLayout::scaled(int twips) const {
    if (scale_ >= 1.0) return ui::px(twips);
    return int(std::lround(twips * scale_ / ui::kTwipsPerPixel));
}

QRect LockLayout::place(int left, int top, int width, int height) const {
    if (scale_ >= 1.0) return ui::twipsRect(left, top, width, height).translated(origin_);
    // Both edges are scaled, so that neighbours stay neighbours.
    const int l = scaled(left), t = scaled(top);
    // At scale 0.5, two neighbours 45 twips wide span pixels 0 to 2 and 2 to 3; rounding each
    // width alone would give 2 and 2, an overlap.
    return QRect(origin_.x() + l, origin_.y() + t, scaled(left + width) - l, scaled(top + height) - t);
}

QRect LockLayout::topBand() const { return QRect(monitor_.x(), monitor_.y(), monitor_.width(), scaled(kTopBand)); }

QRect LockLayout::bottomBand() const {
    const int h = scaled(kBottomBand);
    return QRect(monitor_.x(), monitor_.y() + monitor_.height() - h, monitor_.width(), h);
}

QRect LockLayout::leftBand() const {
    const int top = scaled(kTopBand);
    // Fills what the top and bottom bands leave: of 768 pixels at full scale, 768 - 49 - 65 = 654.
    return QRect(monitor_.x(), monitor_.y() + top, scaled(kLeftBand), monitor_.height() - top - scaled(kBottomBand));
}

QRect LockLayout::rightBand() const {
    const int top = scaled(kTopBand), w = scaled(kRightBand);
    return QRect(monitor_.x() + monitor_.width() - w, monitor_.y() + top, w,
                 monitor_.height() - top - scaled(kBottomBand));
}

}  // namespace lock
