#include "windows/common/HeaderBand.h"

#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "windows/common/Twips.h"
#include "windows/common/WindowFrame.h"

namespace ui {

void SetUpSmallWindow(QDialog* window, const QString& caption, int widthTwips, int heightTwips) {
    // A close box, no minimise or maximise box; the layout is fixed, and so
    // is the window's size.
    SetFrame(window, caption, TitleButtons::Close);
    window->setFixedSize(px(widthTwips), px(heightTwips));
    window->setFont(tahoma(9.75));
    paintBackground(window, kTeal);
    window->setWindowIcon(QIcon(QStringLiteral(":/pictures/ktvr32.xpm")));
}

HeaderBand BuildHeaderBand(QDialog* window, const QString& title, int widthTwips) {
    HeaderBand h;
    h.Shape1 = new QFrame(window);
    place(h.Shape1, 0, 0, widthTwips, 495);
    paintBackground(h.Shape1, kLightGrey);
    h.Picture1 = new QLabel(window);
    place(h.Picture1, 0, 0, 495, 495);
    h.Picture1->setPixmap(QPixmap(QStringLiteral(":/pictures/ktvr32.xpm")));
    paintBackground(h.Picture1, kLightGrey);
    h.Label1 = new QLabel(title, window);
    place(h.Label1, 600, 90, 2400, 375);
    h.Label1->setFont(tahoma(14.25, true));
    paintText(h.Label1, kNavy, kLightGrey);
    h.Command1 = new QPushButton(QStringLiteral("Close"), window);
    place(h.Command1, widthTwips - 1170, 75, 1095, 345);
    h.Command1->setToolTip(QStringLiteral("Closes this screen."));
    h.Line1 = new QFrame(window);
    place(h.Line1, 0, 480, widthTwips, 30);
    paintBackground(h.Line1, kNavy);
    return h;
}

}  // namespace ui
