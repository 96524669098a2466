/*
 * Gives a small window its frame and look, and lays a header band along its top edge. Both
 * functions take the width in twips, and the band fits only if they get the same one. The window
 * owns the band's widgets; the returned struct merely points to them, and the caller connects the
 * close button.
 */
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
    h.background = new QFrame(window);
    place(h.background, 0, 0, widthTwips, 495);
    paintBackground(h.background, kLightGrey);
    h.icon = new QLabel(window);
    place(h.icon, 0, 0, 495, 495);
    h.icon->setPixmap(QPixmap(QStringLiteral(":/pictures/ktvr32.xpm")));
    paintBackground(h.icon, kLightGrey);
    h.title = new QLabel(title, window);
    place(h.title, 600, 90, 2400, 375);
    h.title->setFont(tahoma(14.25, true));
    paintText(h.title, kNavy, kLightGrey);
    h.closeButton = new QPushButton(QStringLiteral("Close"), window);
    // At a width of 5000 the button runs from 3830 to 4925, leaving 75 free. Below 4170 it would
    // overlap the title, which ends at 3000.
    place(h.closeButton, widthTwips - 1170, 75, 1095, 345);
    h.closeButton->setToolTip(QStringLiteral("Closes this screen."));
    h.rule = new QFrame(window);
    place(h.rule, 0, 480, widthTwips, 30);
    paintBackground(h.rule, kNavy);
    return h;
}

}  // namespace ui
