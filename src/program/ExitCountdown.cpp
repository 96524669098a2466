// The exit countdown of the main window: every way out of the program starts
// five seconds on the status line ("Keep Open" stops them, "Close" ends at
// once); at zero the tray icon goes, the crash guard is removed and the
// program ends. Like the lock countdown, the count is the status line's text.
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "program/Application.h"
#include "program/MainWindow.h"
#include "windows/common/Led.h"
#include "windows/common/SoundCue.h"
#include "services/guard/CrashGuard.h"
#include "services/guard/Steps.h"
#include "services/session/Session.h"
#include "services/runtime/Timer.h"
#include "services/desktop/Tray.h"
#include "services/settings/Numbers.h"

namespace app {

using namespace ui;

using guard::Step;

void MainWindow::StartExitCountdown(bool showWindow) {
    Step([] { SoundCue(); });
    if (showWindow) Step([this] { show(); });
    Step([this] { statusLamp->setValue(false); });
    Step([this] { statusLine->setText(QStringLiteral("5")); });
    Step([this] { exitCountdownTimer->setEnabled(true); });
    Step([this] { keepOpenButton->show(); });
    Step([this] { closeNowButton->show(); });
}

// "Exit": from the tray menu the window is shown first, to count down in.
void MainWindow::exitClicked() { StartExitCountdown(takeOrigin(exitAction) == CommandOrigin::TrayMenu); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // The end of the desktop session is no user's request: it is never held
    // up, and starts no countdown.
    if (Application::Quitting() && !Locked()) {
        event->accept();
        return;
    }
    event->ignore();
    // While locked the main window is out of everyone's reach; a close
    // request another program sends it changes nothing.
    if (Locked()) return;
    StartExitCountdown(false);
}

// The count lives in the status line, as the lock countdown's does: a text
// without a number reads as 0 and sends the count below zero for good.
void MainWindow::exitCountdownTick() {
    using settings::Str;
    using settings::Val;
    Step([this] {
        statusLine->setText(Str(Val(statusLine->text()) - 1) + QStringLiteral("  seconds until KTVR exits."));
    });
    if (!guard::StepTest([this] { return Val(statusLine->text()) == 0; })) return;
    // A locked system is never ended: the count goes on below zero.
    if (Locked()) return;
    ShutDown(0);
}

void MainWindow::ShutDown(int exitCode) {
    Step([this] { platform::tray().removeIcon(trayIcon()); });
    Step([] { guard::RemoveCrashGuard(); });
    EndProgram(exitCode);
}

void MainWindow::keepOpenClicked() {
    Step([] { SoundCue(); });
    Step([this] { statusLamp->setValue(true); });
    Step([this] { exitCountdownTimer->setEnabled(false); });
    Step([this] { statusLine->setText(QStringLiteral("Idle...")); });
    Step([this] { keepOpenButton->hide(); });
    Step([this] { closeNowButton->hide(); });
}

void MainWindow::closeNowClicked() {
    Step([] { SoundCue(); });
    // At once: the icon stays until the tray notices, the guard stays too.
    EndProgram(0);
}

}  // namespace app
