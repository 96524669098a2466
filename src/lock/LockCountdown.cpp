// The lock countdown of the main window: five seconds on the status line, then
// the lock screen. The count lives in the status line's text itself.
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "app/Form1.h"
#include "app/Led.h"
#include "app/SoundCue.h"
#include "platform/Timer.h"
#include "settings/Numbers.h"
#include "settings/Settings.h"

namespace app {

// The label is set before the timer starts, because Timer1_Timer() takes its count from that text.
// Starting again during a countdown puts it back to 5.
void Form1::StartLockCountdown() {
    LED1->setValue(false);
    Label3->setText(QStringLiteral("5"));
    Timer1->setEnabled(true);
    Command8->show();
    Command12->show();
}

void Form1::Command2_Click() {
    SoundCue();
    if (!PasswordUsableForLock()) return;
    StartLockCountdown();
    settings::WriteSetting(settings::Xdate, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void Form1::cmd_lock_Click() {
    SoundCue();
    if (!PasswordUsableForLock()) return;
    StartLockCountdown();
}

void Form1::pop_cmd_lock_Click() {
    SoundCue();
    // The window comes up before the password check, as the count runs on its status line.
    show();
    if (!PasswordUsableForLock()) return;
    StartLockCountdown();
}

void Form1::Timer1_Timer() {
    using settings::Val;
    // The first tick turns 5 into 4, and the next has to read that 4 back out of the sentence, so
    // the number must stay at the start. The fifth tick reaches 0 and locks.
    Label3->setText(settings::Str(Val(Label3->text()) - 1) + QStringLiteral("  seconds to system lock."));
    if (Val(Label3->text()) > 0) return;
    hide();
    Timer1->setEnabled(false);
    ShowLockScreen();
}

void Form1::Command8_Click() {
    LED1->setValue(true);
    Timer1->setEnabled(false);
    Label3->setText(QStringLiteral("Idle..."));
    Command8->hide();
    Command12->hide();
}

// Ends the countdown as its last tick does, without the wait.
void Form1::Command12_Click() {
    SoundCue();
    hide();
    Timer1->setEnabled(false);
    ShowLockScreen();
}

}  // namespace app
