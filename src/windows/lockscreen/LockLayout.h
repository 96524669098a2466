#pragma once
// Where the lock screen's bands and controls go on the monitor that shows
// them. The layout is designed at 809 x 609 pixels (12135 x 9135 twips): it is
// kept at that size, centred, where the monitor holds it, and scaled down as a
// whole, fonts included, where the monitor is smaller (a small screen, or a
// desktop scaled up so that it has fewer logical pixels).
#include <QRect>

namespace lock {

// The layout's own size, in twips.
inline constexpr int kLayoutWidthTwips = 12135;
inline constexpr int kLayoutHeightTwips = 9135;

class LockLayout {
public:
    // `monitor` is the area the layout goes on, in the window's coordinates.
    explicit LockLayout(const QRect& monitor);

    // 1 where the layout fits; below 1 where it is shrunk to fit.
    double scale() const { return scale_; }
    // A control's rectangle given in the layout's twips, in window pixels.
    QRect place(int left, int top, int width, int height) const;
    // The four bands along the monitor's edges.
    QRect topBand() const;
    QRect bottomBand() const;
    QRect leftBand() const;
    QRect rightBand() const;
    // A font size of the layout at this scale.
    double points(double designPoints) const { return designPoints * scale_; }

private:
    int scaled(int twips) const;
    QRect monitor_;
    double scale_ = 1.0;
    QPoint origin_;  // the layout's top-left corner
};

}  // namespace lock
