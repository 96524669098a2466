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

HeaderBandLayout SmallWindowHeader(int widthTwips) {
    return {QRect(0, 0, widthTwips, 495), QRect(600, 90, 2400, 375), QRect(0, 480, widthTwips, 30), true};
}

HeaderBand BuildHeaderBand(QDialog* window, const QString& title, int widthTwips) {
    return BuildHeaderBand(window, title, SmallWindowHeader(widthTwips));
}

HeaderBand BuildHeaderBand(QWidget* parent, const QString& title, const HeaderBandLayout& layout) {
    auto placeAt = [](QWidget* w, const QRect& r) { place(w, r.x(), r.y(), r.width(), r.height()); };
    HeaderBand h;
    h.background = new QFrame(parent);
    placeAt(h.background, layout.band);
    paintBackground(h.background, kLightGrey);
    h.icon = new QLabel(parent);
    place(h.icon, 0, 0, 495, 495);
    h.icon->setPixmap(QPixmap(QStringLiteral(":/pictures/ktvr32.xpm")));
    paintBackground(h.icon, kLightGrey);
    h.title = new QLabel(title, parent);
    placeAt(h.title, layout.title);
    h.title->setFont(tahoma(14.25, true));
    paintText(h.title, kNavy, kLightGrey);
    h.closeButton = nullptr;
    if (layout.closeButton) {
        h.closeButton = new QPushButton(QStringLiteral("Close"), parent);
        place(h.closeButton, layout.band.x() + layout.band.width() - 1170, 75, 1095, 345);
        h.closeButton->setToolTip(QStringLiteral("Closes this screen."));
    }
    h.rule = new QFrame(parent);
    placeAt(h.rule, layout.rule);
    paintBackground(h.rule, kNavy);
    return h;
}

}  // namespace ui
