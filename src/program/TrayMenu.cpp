// The tray icon's events and its popup menu. The main window can hide into the
// tray; a double-click on the icon brings it back, and releasing the right
// button over the icon opens the popup menu, from which every main command
// can be reached.
#include <QCursor>
#include <QMenu>

#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "windows/common/Twips.h"
#include "services/guard/Steps.h"

namespace app {

using namespace ui;

using guard::Step;

void MainWindow::Form_MouseMove(int, int, double X, double) {
    // The event's code is the x position in pixels.
    const int code = qRound(X / kTwipsPerPixel);
    // A popup menu or a window opened from it is up: the event is dropped.
    // So is every event while locked (one queued just before the lock, or
    // sent by the desktop's tray): nothing may open over the lock screen.
    if (trayBusy_ || Locked()) return;
    trayBusy_ = true;
    if (code == platform::WM_LBUTTONDBLCLK) {
        show();
    } else if (code == platform::WM_RBUTTONUP) {
        // Returns once the menu has closed and the chosen item's handler,
        // with any window it opened, has run to its end.
        popupOpen_ = true;
        mnupopup->exec(QCursor::pos());
        popupOpen_ = false;
    }
    trayBusy_ = false;
}

void MainWindow::RunPopupItem(void (MainWindow::*handler)()) {
    if (Locked()) return;
    if (popupOpen_) {
        (this->*handler)();
        return;
    }
    // The desktop drew the menu itself: the item is this tray event.
    if (trayBusy_) return;
    trayBusy_ = true;
    (this->*handler)();
    trayBusy_ = false;
}

void MainWindow::Command11_Click() {
    Step([] { SoundCue(); });
    Step([this] { hide(); });
}

void MainWindow::pop_max_Click() {
    Step([] { SoundCue(); });
    Step([this] { show(); });
}

void MainWindow::pop_cancel_Click() {
    Step([] { SoundCue(); });
}

}  // namespace app
