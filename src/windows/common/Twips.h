#pragma once
// Window layouts are given in twips; the screen counts 15 twips to a pixel.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace ui {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }
inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

// Colours and fonts the windows share.
inline const QColor kTeal(0, 128, 128);
inline const QColor kLightGrey(224, 224, 224);
inline const QColor kNavy(0, 0, 128);
inline const QColor kGreen(0, 192, 0);

// Tahoma at `points`, or the desktop's nearest face where Tahoma is missing.
QFont tahoma(double points, bool bold = false);

// Places `w` at a rectangle given in twips.
void place(QWidget* w, int left, int top, int width, int height);
// Moves a window of fixed size to the centre of its screen.
void centreOnScreen(QWidget* window);
// Gives `w` a solid background colour.
void paintBackground(QWidget* w, const QColor& colour);
// Text colour and background of a label-like widget.
void paintText(QWidget* w, const QColor& text, const QColor& background);

}  // namespace ui
