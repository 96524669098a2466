#pragma once
// The look the program's windows share: teal, Tahoma, the program's icon,
// and a grey header band with the icon and a title above a navy line. The
// small windows have a "Close" button in the band; the main window's band is
// deeper and wider, with a longer title, and has buttons of its own.
#include <QRect>
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace ui {

struct HeaderBand {
    QFrame* background;
    QLabel* icon;
    QLabel* title;
    QPushButton* closeButton;  // "Close", or nullptr in a band without one
    QFrame* rule;              // under the band
};

// Where a header band's parts go, in twips; the icon is always at the top
// left corner.
struct HeaderBandLayout {
    QRect band;
    QRect title;
    QRect rule;
    bool closeButton;  // at the band's right end
};

// The small windows' band, across `widthTwips`.
HeaderBandLayout SmallWindowHeader(int widthTwips);

// Gives `window` its caption, fixed size (in twips) and the shared look.
void SetUpSmallWindow(QDialog* window, const QString& caption, int widthTwips, int heightTwips);
// Builds the small windows' header band across `widthTwips` with `title`.
HeaderBand BuildHeaderBand(QDialog* window, const QString& title, int widthTwips);
// Builds a header band laid out as `layout` on `parent`.
HeaderBand BuildHeaderBand(QWidget* parent, const QString& title, const HeaderBandLayout& layout);

}  // namespace ui
