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
    Step([this] { LED1->setValue(false); });
    Step([this] { Label3->setText(QStringLiteral("5")); });
    Step([this] { Timer2->setEnabled(true); });
    Step([this] { Command9->show(); });
    Step([this] { Command10->show(); });
}

void MainWindow::Command1_Click() { StartExitCountdown(false); }

void MainWindow::file_exit_Click() { StartExitCountdown(false); }

void MainWindow::pop_exit_Click() { StartExitCountdown(true); }

void MainWindow::Form_Unload(bool& Cancel) {
    // The end of the desktop session is no user's request: it is never held
    // up, and starts no countdown.
    if (Application::Quitting() && !Locked()) return;
    Cancel = true;
    // While locked the main window is out of everyone's reach; a close
    // request another program sends it changes nothing.
    if (Locked()) return;
    StartExitCountdown(false);
}

void MainWindow::Timer2_Timer() {
    using settings::Str;
    using settings::Val;
    Step([this] { Label3->setText(Str(Val(Label3->text()) - 1) + QStringLiteral("  seconds until KTVR exits.")); });
    if (!guard::StepTest([this] { return Val(Label3->text()) == 0; })) return;
    // A locked system is never ended: the count goes on below zero.
    if (Locked()) return;
    ShutDown(0);
}

void MainWindow::ShutDown(int exitCode) {
    Step([this] {
        nid.cbSize = platform::kNotifyIconDataSize;
        nid.hWnd = winId();
        nid.uID = 1;
        platform::tray().notifyIcon(platform::NIM_DELETE, nid);
    });
    Step([] { guard::RemoveCrashGuard(); });
    EndProgram(exitCode);
}

void MainWindow::Command9_Click() {
    Step([] { SoundCue(); });
    Step([this] { LED1->setValue(true); });
    Step([this] { Timer2->setEnabled(false); });
    Step([this] { Label3->setText(QStringLiteral("Idle...")); });
    Step([this] { Command9->hide(); });
    Step([this] { Command10->hide(); });
}

void MainWindow::Command10_Click() {
    Step([] { SoundCue(); });
    // At once: the icon stays until the tray notices, the guard stays too.
    EndProgram(0);
}

}  // namespace app
