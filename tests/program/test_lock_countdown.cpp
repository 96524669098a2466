// The lock countdown on the main window's status line, its three start
// commands, "Cancel" and "Lock", and the lock screen it leads to.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <csignal>

#include "LoadedMainFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/common/Led.h"
#include "windows/lockscreen/LockScreen.h"
#include "services/runtime/Timer.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

using namespace testing_support;

namespace {

// The two spaces at the front belong to the expected text. The suffix appears from the first tick
// on, as in "4  seconds to system lock."; right after a start the line holds the bare "5".
const QString kSuffix = QStringLiteral("  seconds to system lock.");

// The fields ending in WhileLocked are copies taken while the lock screen is up. They are needed
// because the call that locks returns only after the unlock, when the main window is already back
// at "Idle...".
class Countdown : public LoadedMainFixture {
protected:
    // Unlocks the lock screen that the next modal turns out to be, noting what
    // the main window showed meanwhile.
    std::shared_ptr<bool> unlockWhenShown() {
        // This has to be called before the tick or click that locks, because the lock screen then
        // runs inside that call. The shared flag tells the test afterwards whether the unlock
        // happened.
        return unlockLockScreenWhenShown([this](lock::LockScreen&) {
            statusWhileLocked = main->statusLine->text();
            mainVisibleWhileLocked = main->isVisible();
            ledWhileLocked = main->statusLamp->Value();
        });
    }
    // isVisibleTo asks whether a button would show if the main window did, so the answer does not
    // depend on the main window being hidden at that moment.
    bool statusButtonsVisible() const {
        return main->cancelLockButton->isVisibleTo(main.get()) && main->lockNowButton->isVisibleTo(main.get());
    }
    // The setting is compared as text, so this has to use the same locale and format as the date
    // the program stores.
    QString today() const { return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat); }

    QString statusWhileLocked;
    // Both flags start as the opposite of what is expected under the lock, so a callback that
    // never ran cannot pass for a hidden window or an unlit lamp.
    bool mainVisibleWhileLocked = true;
    bool ledWhileLocked = true;
};

TEST_F(Countdown, LockSystemCountsFiveSecondsThenLocks) {
    main->lockSystemButton->click();
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    EXPECT_FALSE(main->statusLamp->Value());
    EXPECT_TRUE(statusButtonsVisible());
    EXPECT_EQ(setting(settings::Xdate), today());

    auto unlocked = unlockWhenShown();
    // Four ticks of 1000 ms take the line from 5 through 4, 3, 2 and 1, with the lock screen still
    // to come after each of them.
    for (int shown = 4; shown >= 1; --shown) {
        clock.advance(1000);
        ASSERT_EQ(main->statusLine->text(), QString::number(shown) + kSuffix);
        ASSERT_FALSE(*unlocked);
    }
    clock.advance(1000);  // the fifth tick shows the lock screen
    EXPECT_TRUE(*unlocked);
    // The tick writes the 0 before it locks, so the count is already used up on the line while the
    // lock screen is shown.
    EXPECT_EQ(statusWhileLocked, QStringLiteral("0") + kSuffix);
    EXPECT_FALSE(mainVisibleWhileLocked);
    EXPECT_FALSE(ledWhileLocked);

    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    EXPECT_TRUE(main->statusLamp->Value());
    EXPECT_FALSE(statusButtonsVisible());
    EXPECT_FALSE(main->lockCountdownTimer->isEnabled());
    EXPECT_EQ(setting(settings::Xtimes), QStringLiteral("1"));
}

TEST_F(Countdown, MenuAndTrayCommandsLeaveTheDateAlone) {
    // The marker is no date, so a command that stored today's date would be noticed at once.
    settings::WriteSetting(settings::Xdate, QStringLiteral("earlier"));
    main->lockSystemAction->trigger();
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    EXPECT_EQ(setting(settings::Xdate), QStringLiteral("earlier"));
    // Cancelling puts "Idle..." back on the line. Without this the line would still read "5" from
    // the menu command, and the check after the tray command would prove nothing.
    main->cancelLockButton->click();

    main->hide();
    main->trayLockSystemItem->trigger();
    EXPECT_TRUE(main->isVisible());  // the tray command brings the window back first
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    EXPECT_EQ(setting(settings::Xdate), QStringLiteral("earlier"));
}

TEST_F(Countdown, CancelStopsIt) {
    main->lockSystemButton->click();
    // Three ticks go by: 5 becomes 4, 3 and then 2.
    clock.advance(3000);
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("2") + kSuffix);
    main->cancelLockButton->click();
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    EXPECT_TRUE(main->statusLamp->Value());
    EXPECT_FALSE(statusButtonsVisible());
    // The callback does nothing; only the flag matters, which would turn true if a modal window
    // came up.
    auto locked = whenModal([](QWidget*) {});
    // Two seconds were left on the count, so ten are more than enough for a timer still running to
    // reach the lock.
    clock.advance(10'000);
    EXPECT_FALSE(*locked);
    // The date is stored at the start of the countdown, and cancelling does not take it back.
    EXPECT_EQ(setting(settings::Xdate), today());
}

TEST_F(Countdown, LockLocksAtOnceAndKeepsTheCountUntilTheUnlock) {
    main->lockSystemButton->click();
    clock.advance(2000);
    auto unlocked = unlockWhenShown();
    main->lockNowButton->click();
    EXPECT_TRUE(*unlocked);
    // Two ticks leave 3 on the line, and locking by the button neither counts further nor resets
    // the text until the unlock.
    EXPECT_EQ(statusWhileLocked, QStringLiteral("3") + kSuffix);
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
}

TEST_F(Countdown, OtherTextOnTheStatusLineLocksAtTheNextTick) {
    main->lockSystemButton->click();
    clock.advance(1000);
    main->statusLine->setText(QStringLiteral("Idle..."));  // as the options window's closing does
    auto unlocked = unlockWhenShown();
    clock.advance(1000);
    EXPECT_TRUE(*unlocked);
    // The tick takes its count from the text on the line. "Idle..." is no number and counts as 0,
    // one less is -1, and the lock comes at any count below 1, not just at exactly 0.
    EXPECT_EQ(statusWhileLocked, QStringLiteral("-1") + kSuffix);
}

TEST_F(Countdown, StartingAgainDuringTheCountdownGoesBackToFive) {
    main->lockSystemButton->click();
    clock.advance(3000);
    // The countdown is still running here, with 2 on the line, and is started by another command
    // than the first time.
    main->lockSystemAction->trigger();
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    clock.advance(1000);
    // One second takes exactly one off the new count. A second countdown running beside the first
    // would have left 3.
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("4") + kSuffix);
}

TEST_F(Countdown, SoundCueOnStartAndLockButNotOnCancel) {
    settings::WriteSetting(settings::Xchk3, QStringLiteral("True"));
    // The sound flag is read from the settings while the window loads, so the window has to be
    // made anew after the write. The old one is destroyed first, so that two main windows never
    // exist together.
    main.reset();
    main = std::make_unique<app::MainWindow>();
    main->load();
    main->lockSystemButton->click();
    main->cancelLockButton->click();
    // The one cue comes from the start; the click on the cancel button adds none.
    EXPECT_EQ(sound.played.size(), 1);
}

TEST_F(Countdown, UnreadablePasswordRefusesToStart) {
    // A lone character with code 1 stands where the stored password should be, which the program
    // cannot read as one. The countdown must not begin, since no entry could then unlock the
    // screen.
    settings::WriteSetting(settings::Xcryptpass, QString(QChar(1)));
    main->lockSystemButton->click();
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    EXPECT_FALSE(main->lockCountdownTimer->isEnabled());
    // This is an ASSERT because the next line indexes the list, which must not happen when it is
    // empty.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].prompt.contains(QStringLiteral("set your password again")));
}

TEST_F(Countdown, LockThatCannotTakeTheDesktopReturnsToIdle) {
    desktop.refuse = true;
    main->lockSystemButton->click();
    auto shown = whenModal([](QWidget*) {});
    // All five ticks come within this one call, so the refusal, its box and the return to idle are
    // over when it returns.
    clock.advance(5000);
    EXPECT_FALSE(*shown);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    EXPECT_TRUE(main->statusLamp->Value());
    EXPECT_FALSE(statusButtonsVisible());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].prompt.contains(QStringLiteral("NOT locked")));
}

// A menu of the program open as the countdown ends holds the keyboard and the
// pointer: every one is closed before the lock takes the desktop.
struct OpenMenus {
    // Used as the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // Opens the menus and lets the countdown end while they are open.
    void (*openThenLock)(app::MainWindow& main, VirtualClock& clock, FakeTray& tray);
};
class MenusBeforeTheLock : public Countdown, public ::testing::WithParamInterface<OpenMenus> {};

TEST_P(MenusBeforeTheLock, AreClosedBeforeTheDesktopIsTaken) {
    // A pointer that is not null and is never dereferenced. If the hook below did not run, it
    // would stay as it is and the comparison with nullptr would fail.
    QWidget* popupAtHide = reinterpret_cast<QWidget*>(1);
    QStringList menusShownAtHide;
    desktop.onHide = [&] {
        popupAtHide = QApplication::activePopupWidget();
        // The active popup is only the topmost one. This search goes through the menus below the
        // main window at any depth, so a menu left open underneath another is found too.
        for (QMenu* m : main->findChildren<QMenu*>())
            if (m->isVisible()) menusShownAtHide.append(m->title());
    };
    main->lockSystemButton->click();
    // Four of the five ticks pass here, leaving 1 on the line. The last second is left to the
    // parameter, which lets it pass with its menus open.
    clock.advance(4000);
    auto unlocked = unlockWhenShown();
    GetParam().openThenLock(*main, clock, tray);
    ASSERT_TRUE(*unlocked);
    EXPECT_EQ(popupAtHide, nullptr);
    EXPECT_TRUE(menusShownAtHide.isEmpty()) << qPrintable(menusShownAtHide.join(", "));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
}

INSTANTIATE_TEST_SUITE_P(Menus, MenusBeforeTheLock,
                         ::testing::Values(OpenMenus{"MenuBar",
                                                     [](app::MainWindow& main, VirtualClock& clock, FakeTray&) {
                                                         main.menuBar()->setActiveAction(
                                                             main.commandsMenu->menuAction());
                                                         // Makes sure the menu is really open; otherwise the
                                                         // last tick would lock with nothing to close. A
                                                         // failure leaves only this lambda, and the test then
                                                         // stops at its own check of the unlock.
                                                         ASSERT_EQ(QApplication::activePopupWidget(),
                                                                   main.commandsMenu);
                                                         clock.advance(1000);
                                                     }},
                                           OpenMenus{"TrayMenuWithItsSubmenu",
                                                     [](app::MainWindow& main, VirtualClock& clock, FakeTray& tray) {
                                                         // The tray menu runs its own event loop: the last tick comes
                                                         // inside it.
                                                         whenPopup(main.trayMenu, [&main, &clock](QMenu*) {
                                                             // The submenu is opened from inside the tray menu's
                                                             // loop, so two menus are up when the last tick
                                                             // comes.
                                                             main.trayCommandsMenu->popup(QPoint(40, 40));
                                                             clock.advance(1000);
                                                         });
                                                         // This returns only once the tray menu has closed,
                                                         // so the popup hook has to be in place before it.
                                                         tray.onEvent(platform::TrayEvent::MenuRequested);
                                                     }},
                                           OpenMenus{"MenuOfAnotherWindow",
                                                     [](app::MainWindow&, VirtualClock& clock, FakeTray&) {
                                                         // It has no parent, so the search among the main
                                                         // window's children cannot find it; only the active
                                                         // popup check covers this case. It lives on the
                                                         // stack and outlasts the lock, which is over when
                                                         // the clock call returns.
                                                         QMenu other(QStringLiteral("other"));
                                                         other.addAction(QStringLiteral("item"));
                                                         other.popup(QPoint(10, 10));
                                                         clock.advance(1000);
                                                     }}),
                         [](const ::testing::TestParamInfo<OpenMenus>& info) { return std::string(info.param.name); });

// While the desktop is being taken (a grab held elsewhere is waited for, and
// the event loop turns), the program counts as locked already.
TEST_F(Countdown, WhatComesWhileTheDesktopIsTakenWaitsForTheUnlock) {
    bool shownWhileTaking = true, endedWhileTaking = true;
    // The hook runs after the last tick but before the lock screen is up, which is the moment when
    // both requests must be held back.
    desktop.onHide = [&] {
        ASSERT_TRUE(tray.onEvent);
        tray.onEvent(platform::TrayEvent::DoubleClicked);  // would show the main window
        main->EndRequested(SIGTERM);
        shownWhileTaking = main->isVisible();
        endedWhileTaking = session.ended;
    };
    main->lockSystemButton->click();
    auto unlocked = unlockWhenShown();
    clock.advance(5000);
    ASSERT_TRUE(*unlocked);
    EXPECT_FALSE(shownWhileTaking);
    EXPECT_FALSE(endedWhileTaking);
    EXPECT_TRUE(session.ended);  // after the unlock
    // The usual shell convention for a program ended by a signal: SIGTERM is 15, so the code is
    // 143.
    EXPECT_EQ(session.exitCode, 128 + SIGTERM);
}

TEST_F(Countdown, EndRequestedWhileALockIsRefusedEndsAfterTheBox) {
    desktop.refuse = true;
    // The request comes before the refusal is known, while the program still counts as locked, so
    // it is put off and not carried out on the spot.
    desktop.onHide = [&] { main->EndRequested(SIGTERM); };
    bool endedBeforeTheBox = true;
    // The callback stands in for the user at the box: what it reads is the state while the box is
    // open, and what it returns is the button pressed.
    boxes.answer([&](const ShownBox&) {
        endedBeforeTheBox = session.ended;
        return platform::AnswerOk;
    });
    main->lockSystemButton->click();
    clock.advance(5000);
    EXPECT_FALSE(endedBeforeTheBox);
    EXPECT_TRUE(session.ended);
    EXPECT_EQ(session.exitCode, 128 + SIGTERM);
}

// Once the desktop could not be taken nothing is held: a request to end while
// the box says so ends the program at once, whatever kept the lock from it.
class EndWhileRefused : public Countdown, public ::testing::WithParamInterface<bool> {};

TEST_P(EndWhileRefused, EndsAtOnceWhileTheBoxIsOpen) {
    const bool supported = GetParam();
    desktop.refuse = true;
    // With false the session itself is unsupported; with true only the taking of the desktop is
    // refused. Both ways must lead to one box and release the lock state before it opens.
    desktop.isSupported = supported;
    bool endedInTheBox = false;
    bool lockedInTheBox = true;
    boxes.answer([&](const ShownBox&) {
        // Here the request is made from inside the box, not while the desktop is being taken, so
        // it has nothing to wait for and takes effect before the box closes.
        main->EndRequested(SIGTERM);
        endedInTheBox = session.ended;
        lockedInTheBox = app::MainWindow::Locked();
        return platform::AnswerOk;
    });
    main->lockSystemButton->click();
    clock.advance(5000);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_FALSE(lockedInTheBox);
    EXPECT_TRUE(endedInTheBox);
    EXPECT_EQ(session.exitCode, 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Refusals, EndWhileRefused, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "GrabsRefused" : "SessionNotX11"; });

}  // namespace
