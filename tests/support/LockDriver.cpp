/*
 * Feeds synthetic key events and a click to the lock screen. Key events are sent directly, so each
 * is handled before the call returns, while virtual time moves only where unlockWith advances it.
 */
#include "LockDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>

#include "VirtualClock.h"
#include "windows/lockscreen/LockScreen.h"

namespace testing_support {

void pressKey(lock::LockScreen& screen, int qtKey, const QString& text) {
    QWidget* target = QApplication::focusWidget();
    // Focus elsewhere, or nowhere, falls back to the lock screen itself.
    if (!target || (target != &screen && !screen.isAncestorOf(target))) target = &screen;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void typeText(lock::LockScreen& screen, const QString& text) {
    for (QChar c : text) {
        // Case is lost in the key code but kept in the text: both c and C give Key_A + 2.
        const int key = c.isLetter()  ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                        : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0')
                                      : Qt::Key_Space;
        pressKey(screen, key, QString(c));
    }
}

bool waitForFirstFrame(lock::LockScreen& screen) {
    QElapsedTimer waited;
    waited.start();
    // Measured in real time, not on the virtual clock, since painting depends on the real event
    // loop.
    while (!screen.ShownOnScreen() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return screen.ShownOnScreen();
}

void pressEnter(lock::LockScreen& screen) { pressKey(screen, Qt::Key_Return, QStringLiteral("\r")); }

void unlockWith(lock::LockScreen& screen, VirtualClock& clock, const QString& password) {
    QApplication::setActiveWindow(&screen);
    pressEnter(screen);
    clock.advance(1000);
    typeText(screen, password);
    clock.advance(1000);
    screen.activateButton->click();
}

}  // namespace testing_support
