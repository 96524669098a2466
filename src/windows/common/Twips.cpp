/*
 * Stateless helpers that set up the widget handed to them: pixel geometry from twips, centring,
 * fonts, and colours through the palette.
 */
#include "windows/common/Twips.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace ui {

QFont tahoma(double points, bool bold) {
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsRect(left, top, width, height));
}

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Reads the window's present size, so size it first: one of 300 x 200 gets its corner 150 left
    // of and 100 above the middle.
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

void paintBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // Without auto-fill a plain child widget keeps showing its parent's background, whatever its
    // palette says.
    w->setAutoFillBackground(true);
}

void paintText(QWidget* w, const QColor& text, const QColor& background) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, background);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace ui
