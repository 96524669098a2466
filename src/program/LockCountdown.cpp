// The lock countdown of the main window: five seconds on the status line, then
// the lock screen. The count lives in the status line's text itself.
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "program/MainWindow.h"
#include "windows/common/Led.h"
#include "windows/common/SoundCue.h"
#include "services/guard/Steps.h"
#include "services/runtime/Timer.h"
#include "services/settings/Numbers.h"
#include "services/settings/Settings.h"

namespace app {

using namespace ui;

// Every statement of these handlers is a step of its own: one that fails
// (a sound device, a settings write) is skipped and the handler goes on.
using guard::Step;

void MainWindow::StartLockCountdown() {
    Step([this] { LED1->setValue(false); });
    Step([this] { Label3->setText(QStringLiteral("5")); });
    Step([this] { Timer1->setEnabled(true); });
    Step([this] { Command8->show(); });
    Step([this] { Command12->show(); });
}

void MainWindow::Command2_Click() {
    Step([] { SoundCue(); });
    if (guard::StepTest([this] { return !PasswordUsableForLock(); })) return;
    StartLockCountdown();
    Step([] {
        settings::WriteSetting(settings::Xdate, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    });
}

void MainWindow::cmd_lock_Click() {
    Step([] { SoundCue(); });
    if (guard::StepTest([this] { return !PasswordUsableForLock(); })) return;
    StartLockCountdown();
}

void MainWindow::pop_cmd_lock_Click() {
    Step([] { SoundCue(); });
    Step([this] { show(); });
    if (guard::StepTest([this] { return !PasswordUsableForLock(); })) return;
    StartLockCountdown();
}

void MainWindow::Timer1_Timer() {
    using settings::Val;
    Step([this] {
        Label3->setText(settings::Str(Val(Label3->text()) - 1) + QStringLiteral("  seconds to system lock."));
    });
    if (!guard::StepTest([this] { return Val(Label3->text()) <= 0; })) return;
    Step([this] { hide(); });
    Step([this] { Timer1->setEnabled(false); });
    Step([this] { ShowLockScreen(); });
}

void MainWindow::Command8_Click() { ReturnToIdle(); }

void MainWindow::Command12_Click() {
    Step([] { SoundCue(); });
    Step([this] { hide(); });
    Step([this] { Timer1->setEnabled(false); });
    Step([this] { ShowLockScreen(); });
}

}  // namespace app
