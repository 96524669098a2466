#pragma once
// The look the program's small windows share: teal, Tahoma, the program's icon,
// and a grey header band with the icon, a title and a "Close" button above a
// navy line.
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;

namespace ui {

struct HeaderBand {
    QFrame* background;
    QLabel* icon;
    QLabel* title;
    QPushButton* closeButton;  // "Close"
    QFrame* rule;              // under the band
};

// Gives `window` its caption, fixed size (in twips) and the shared look.
void SetUpSmallWindow(QDialog* window, const QString& caption, int widthTwips, int heightTwips);
// Builds the header band across `widthTwips` with `title`.
HeaderBand BuildHeaderBand(QDialog* window, const QString& title, int widthTwips);

}  // namespace ui
