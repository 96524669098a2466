// The tray icon's events and its popup menu. The main window can hide into the
// tray ("Minimize to System Tray"); a double-click on the icon brings it back,
// and releasing the right button over the icon opens the popup menu, from
// which every main command can be reached.
#include <QCursor>
#include <QLabel>
#include <QMenu>

#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "services/guard/Steps.h"
#include "services/desktop/Tray.h"
#include "services/runtime/Timer.h"
#include "ktvr/Version.h"

namespace app {

using namespace ui;

using guard::Step;

namespace {
const QString kTrayTip = QStringLiteral("KV System Lock v") + QLatin1String(ktvr::kVersion);
}

platform::TrayIcon MainWindow::trayIcon() {
    platform::TrayIcon icon;
    icon.window = winId();
    icon.number = 1;
    icon.picture = windowIcon();
    icon.tip = kTrayTip;
    return icon;
}

void MainWindow::showTrayIcon() {
    platform::TrayService& service = platform::tray();
    // One left by an earlier start of the program with this window goes first.
    service.removeIcon(trayIcon());
    service.onEvent = [this](platform::TrayEvent event) { trayIconEvent(event); };
    service.onAvailabilityChanged = [this] { trayAvailabilityChanged(); };
    // Trays that draw the icon's menu themselves offer the same popup menu.
    service.setHostMenu(trayMenu);
    service.addIcon(trayIcon());
}

void MainWindow::trayIconEvent(platform::TrayEvent event) {
    // A popup menu or a window opened from it is up: the event is dropped.
    // So is every event while locked (one queued just before the lock, or
    // sent by the desktop's tray): nothing may open over the lock screen.
    if (trayBusy_ || Locked()) return;
    trayBusy_ = true;
    if (event == platform::TrayEvent::DoubleClicked) {
        show();
    } else if (event == platform::TrayEvent::MenuRequested) {
        // Returns once the menu has closed and the chosen item's handler,
        // with any window it opened, has run to its end.
        popupOpen_ = true;
        trayMenu->exec(QCursor::pos());
        popupOpen_ = false;
    }
    trayBusy_ = false;
}

void MainWindow::runTrayItem(const std::function<void()>& item) {
    if (Locked()) return;
    if (popupOpen_) {
        item();
        return;
    }
    // The desktop drew the menu itself: the item is this tray event.
    if (trayBusy_) return;
    trayBusy_ = true;
    item();
    trayBusy_ = false;
}

void MainWindow::minimizeClicked() {
    Step([] { SoundCue(); });
    // Hidden with no tray to bring it back from, the window would be lost:
    // it goes to the taskbar then.
    if (guard::StepTest([] { return platform::tray().available(); })) {
        hiddenInTray_ = true;
        Step([this] { hide(); });
        return;
    }
    Step([this] { showMinimized(); });
    // A countdown keeps its count on the status line: it is left alone.
    if (!lockCountdownTimer->isEnabled() && !exitCountdownTimer->isEnabled())
        Step([this] { statusLine->setText(QStringLiteral("No system tray: minimized to the taskbar.")); });
}

void MainWindow::trayAvailabilityChanged() {
    if (!hiddenInTray_ || isVisible() || platform::tray().available()) return;
    // While locked the unlock shows the window.
    if (Locked()) return;
    hiddenInTray_ = false;
    Step([this] { show(); });
}

// The tray menu's "Maximize": the window as it was, minimised included.
void MainWindow::restoreClicked() {
    Step([] { SoundCue(); });
    Step([this] { show(); });
}

void MainWindow::trayMenuCancelled() {
    Step([] { SoundCue(); });
}

}  // namespace app
