// The lock countdown on the main window's status line, its three start
// commands, "Cancel" and "Lock", and the lock screen it leads to.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include "AppFixture.h"
#include "LockDriver.h"
#include "app/Form1.h"
#include "ui/Led.h"
#include "lock/Stop1.h"
#include "platform/Timer.h"
#include "settings/Password.h"
#include "settings/Settings.h"

using namespace testing_support;

namespace {

// Drives the main window by clicks, menu triggers and a clock the tests move by hand, then reads
// the label, the LED, the two buttons and the stored settings. The fixture gives each test a
// stored password and a freshly loaded window. A test that expects the lock screen has to register
// its modal handler first, because the screen opens, is unlocked and closes inside the click or
// clock step that triggers it. A fresh start shows a bare "5"; this suffix appears from the first
// tick on.
const QString kSuffix = QStringLiteral("  seconds to system lock.");

class Countdown : public AppFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, and the settings are written before the window is built,
        // so that Form_Load already finds them.
        AppFixture::SetUp();
        settings::StorePassword(QStringLiteral("tulip"));
        settings::WriteSetting(settings::Xtimepass, QStringLiteral("30"));
        main = std::make_unique<app::Form1>();
        main->Form_Load();
    }
    void TearDown() override {
        // The window is destroyed before the base fixture is taken down, so it never outlives what
        // that set up.
        main.reset();
        AppFixture::TearDown();
    }
    // Unlocks the lock screen that the next modal turns out to be, noting what
    // the main window showed meanwhile.
    std::shared_ptr<bool> unlockWhenShown() {
        return whenModal([this](QWidget* modal) {
            auto* lock = qobject_cast<lock::Stop1*>(modal);
            // A failed assertion here leaves only the lambda: the unlock is skipped while the test
            // itself runs on.
            ASSERT_NE(lock, nullptr);
            // The three values have to be noted before unlockWith, since the unlock puts back the
            // idle text, the window and the LED.
            statusWhileLocked = main->Label3->text();
            mainVisibleWhileLocked = main->isVisible();
            ledWhileLocked = main->LED1->Value();
            unlockWith(*lock, clock, QStringLiteral("tulip"));
        });
    }
    bool statusButtonsVisible() const {
        // isVisibleTo ignores whether the main window itself is shown, so a hidden window does not
        // change the answer.
        return main->Command8->isVisibleTo(main.get()) && main->Command12->isVisibleTo(main.get());
    }
    QString today() const { return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat); }

    std::unique_ptr<app::Form1> main;
    QString statusWhileLocked;
    // Both flags start as the opposite of what the tests expect, so a handler that never ran
    // cannot pass for a good result.
    bool mainVisibleWhileLocked = true;
    bool ledWhileLocked = true;
};

TEST_F(Countdown, LockSystemCountsFiveSecondsThenLocks) {
    main->Command2->click();
    EXPECT_EQ(main->Label3->text(), QStringLiteral("5"));
    EXPECT_FALSE(main->LED1->Value());
    EXPECT_TRUE(statusButtonsVisible());
    EXPECT_EQ(setting(settings::Xdate), today());

    auto unlocked = unlockWhenShown();
    // Four ticks take the line from 4 to 1, and none of them may open the lock screen yet.
    for (int shown = 4; shown >= 1; --shown) {
        clock.advance(1000);
        ASSERT_EQ(main->Label3->text(), QString::number(shown) + kSuffix);
        ASSERT_FALSE(*unlocked);
    }
    clock.advance(1000);  // the fifth tick shows the lock screen
    EXPECT_TRUE(*unlocked);
    // The count is written before the lock screen opens, so the last tick leaves 0 on the line
    // behind it.
    EXPECT_EQ(statusWhileLocked, QStringLiteral("0") + kSuffix);
    EXPECT_FALSE(mainVisibleWhileLocked);
    EXPECT_FALSE(ledWhileLocked);

    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->Label3->text(), QStringLiteral("Idle..."));
    EXPECT_TRUE(main->LED1->Value());
    EXPECT_FALSE(statusButtonsVisible());
    EXPECT_FALSE(main->Timer1->isEnabled());
    EXPECT_EQ(setting(settings::Xtimes), QStringLiteral("1"));
}

TEST_F(Countdown, MenuAndTrayCommandsLeaveTheDateAlone) {
    settings::WriteSetting(settings::Xdate, QStringLiteral("earlier"));
    main->cmd_lock->trigger();
    EXPECT_EQ(main->Label3->text(), QStringLiteral("5"));
    EXPECT_EQ(setting(settings::Xdate), QStringLiteral("earlier"));
    // Cancelling first makes the "5" below the work of the second start, not a leftover of this
    // one.
    main->Command8->click();

    main->hide();
    main->pop_cmd_lock->trigger();
    EXPECT_TRUE(main->isVisible());  // the tray command brings the window back first
    EXPECT_EQ(main->Label3->text(), QStringLiteral("5"));
    EXPECT_EQ(setting(settings::Xdate), QStringLiteral("earlier"));
}

TEST_F(Countdown, CancelStopsIt) {
    main->Command2->click();
    clock.advance(3000);
    EXPECT_EQ(main->Label3->text(), QStringLiteral("2") + kSuffix);
    main->Command8->click();
    EXPECT_EQ(main->Label3->text(), QStringLiteral("Idle..."));
    EXPECT_TRUE(main->LED1->Value());
    EXPECT_FALSE(statusButtonsVisible());
    auto locked = whenModal([](QWidget*) {});
    // Twice the full countdown, so a timer still running would have locked by now.
    clock.advance(10'000);
    EXPECT_FALSE(*locked);
    EXPECT_EQ(setting(settings::Xdate), today());
}

TEST_F(Countdown, LockLocksAtOnceAndKeepsTheCountUntilTheUnlock) {
    main->Command2->click();
    clock.advance(2000);
    auto unlocked = unlockWhenShown();
    main->Command12->click();
    EXPECT_TRUE(*unlocked);
    // Two ticks took 5 to 3, and the button locks without a tick of its own.
    EXPECT_EQ(statusWhileLocked, QStringLiteral("3") + kSuffix);
    EXPECT_EQ(main->Label3->text(), QStringLiteral("Idle..."));
}

TEST_F(Countdown, OtherTextOnTheStatusLineLocksAtTheNextTick) {
    main->Command2->click();
    clock.advance(1000);
    // The tick counts down from the label's own text. Text without a number counts as 0, so the
    // next tick makes it -1, and a count below zero locks just as 0 does.
    main->Label3->setText(QStringLiteral("Idle..."));  // as the options window's closing does
    auto unlocked = unlockWhenShown();
    clock.advance(1000);
    EXPECT_TRUE(*unlocked);
    EXPECT_EQ(statusWhileLocked, QStringLiteral("-1") + kSuffix);
}

TEST_F(Countdown, StartingAgainDuringTheCountdownGoesBackToFive) {
    main->Command2->click();
    clock.advance(3000);
    main->cmd_lock->trigger();
    EXPECT_EQ(main->Label3->text(), QStringLiteral("5"));
    // The restart at 2 went back to 5, so one second later the line reads 4, not 1.
    clock.advance(1000);
    EXPECT_EQ(main->Label3->text(), QStringLiteral("4") + kSuffix);
}

TEST_F(Countdown, SoundCueOnStartAndLockButNotOnCancel) {
    settings::WriteSetting(settings::Xchk3, QStringLiteral("True"));
    // The fixture's window was loaded before the setting changed, so it is replaced. The reset
    // destroys the old window first; assignment alone would build the new one while the old still
    // lived.
    main.reset();
    main = std::make_unique<app::Form1>();
    main->Form_Load();
    main->Command2->click();
    main->Command8->click();
    EXPECT_EQ(sound.played.size(), 1);
}

TEST_F(Countdown, UnreadablePasswordRefusesToStart) {
    // Written after the window was loaded, so the refusal shows that the stored value is examined
    // when the countdown is started.
    settings::WriteSetting(settings::Xcryptpass, QString(QChar(1)));
    main->Command2->click();
    EXPECT_EQ(main->Label3->text(), QStringLiteral("Idle..."));
    EXPECT_FALSE(main->Timer1->isEnabled());
    // Must stop the test on failure, because the next line indexes the first box.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].prompt.contains(QStringLiteral("set your password again")));
}

TEST_F(Countdown, LockThatCannotTakeTheDesktopReturnsToIdle) {
    desktop.refuse = true;
    main->Command2->click();
    auto shown = whenModal([](QWidget*) {});
    // All five ticks pass in one step; the refused lock ends in a message box instead of a lock
    // screen.
    clock.advance(5000);
    EXPECT_FALSE(*shown);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->Label3->text(), QStringLiteral("Idle..."));
    EXPECT_TRUE(main->LED1->Value());
    EXPECT_FALSE(statusButtonsVisible());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].prompt.contains(QStringLiteral("NOT locked")));
}

}  // namespace
