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
    Step([this] { statusLamp->setValue(false); });
    Step([this] { statusLine->setText(QStringLiteral("5")); });
    Step([this] { lockCountdownTimer->setEnabled(true); });
    Step([this] { cancelLockButton->show(); });
    Step([this] { lockNowButton->show(); });
}

// "Lock System": the countdown starts, unless the stored password could not
// open the lock. From the button the day is noted (the last lock's date);
// from the tray menu the window is shown first, to count down in.
void MainWindow::lockSystemClicked() {
    const CommandOrigin origin = takeOrigin(lockSystemAction);
    Step([] { SoundCue(); });
    if (origin == CommandOrigin::TrayMenu) Step([this] { show(); });
    if (guard::StepTest([this] { return !PasswordUsableForLock(); })) return;
    StartLockCountdown();
    if (origin == CommandOrigin::Button)
        Step([] {
            settings::WriteSetting(settings::Xdate,
                                   QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        });
}

// The count lives in the status line: each tick reads its leading number and
// writes one less. A status text another window writes meanwhile reads as 0,
// so the count goes below zero from there, as it always has.
void MainWindow::lockCountdownTick() {
    using settings::Val;
    Step([this] {
        statusLine->setText(settings::Str(Val(statusLine->text()) - 1) + QStringLiteral("  seconds to system lock."));
    });
    if (!guard::StepTest([this] { return Val(statusLine->text()) <= 0; })) return;
    Step([this] { hide(); });
    Step([this] { lockCountdownTimer->setEnabled(false); });
    Step([this] { ShowLockScreen(); });
}

void MainWindow::cancelLockClicked() { ReturnToIdle(); }

void MainWindow::lockNowClicked() {
    Step([] { SoundCue(); });
    Step([this] { hide(); });
    Step([this] { lockCountdownTimer->setEnabled(false); });
    Step([this] { ShowLockScreen(); });
}

}  // namespace app
