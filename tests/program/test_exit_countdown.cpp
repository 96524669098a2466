// The exit countdown: its four triggers, "Keep Open", "Close", the tick, the
// shutdown sequence, the count shared with the lock countdown, and a locked
// program that never ends.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>

#include "LoadedMainFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/common/Led.h"
#include "services/guard/CrashGuard.h"
#include "services/guard/Steps.h"
#include "windows/lockscreen/LockScreen.h"
#include "services/settings/ProgramFolder.h"
#include "services/runtime/Timer.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

using namespace testing_support;

namespace {

const QString kExits = QStringLiteral("  seconds until KTVR exits.");
QString exits(int n) { return QString::number(n) + kExits; }

// A real bad access: the value comes through volatiles, and the
// undefined-behaviour checks of a sanitizer build leave it to the processor.
[[gnu::no_sanitize("undefined")]] void WriteThroughNull() {
    volatile int* volatile pointer = nullptr;
    *pointer = 1;
}

class ExitCountdown : public LoadedMainFixture {
protected:
    ExitCountdown() : LoadedMainFixture(QStringLiteral("[KTVR]\nXchk3=True\nXtimepass=30\n")) {}
    void SetUp() override {
        LoadedMainFixture::SetUp();
        // What the program had done when it ended.
        session.onEnd = [this] {
            iconDeletedAtEnd = !tray.calls.isEmpty() && tray.calls.last().change == FakeTray::Removed;
            guardInstalledAtEnd = guard::CrashGuardInstalled();
        };
    }
    bool exitButtonsShown() const {
        return main->keepOpenButton->isVisibleTo(main.get()) && main->closeNowButton->isVisibleTo(main.get());
    }
    bool exitButtonsHidden() const {
        return !main->keepOpenButton->isVisibleTo(main.get()) && !main->closeNowButton->isVisibleTo(main.get());
    }
    // Unlocks the next lock screen after `whileLocked` has run inside it.
    std::shared_ptr<bool> unlockWhenShown(std::function<void()> whileLocked = {}) {
        return whenModal([this, whileLocked](QWidget* modal) {
            auto* lock = qobject_cast<lock::LockScreen*>(modal);
            ASSERT_NE(lock, nullptr);
            if (whileLocked) whileLocked();
            unlockWith(*lock, clock, QStringLiteral("tulip"));
        });
    }

    bool iconDeletedAtEnd = false;
    bool guardInstalledAtEnd = false;
};

struct Trigger {
    const char* name;
    std::function<void(app::MainWindow&)> start;
};
class ExitTriggers : public ExitCountdown, public ::testing::WithParamInterface<Trigger> {};

TEST_P(ExitTriggers, CountFiveSecondsThenShutDown) {
    GetParam().start(*main);
    EXPECT_TRUE(main->isVisible());  // a close request leaves the window open
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    EXPECT_FALSE(main->statusLamp->Value());
    EXPECT_TRUE(exitButtonsShown());
    EXPECT_EQ(sound.played, QStringList{platform::programFile(QStringLiteral("ok.wav"))});

    for (int shown = 4; shown >= 1; --shown) {
        clock.advance(1000);
        ASSERT_EQ(main->statusLine->text(), exits(shown));
        ASSERT_FALSE(session.ended);
    }
    const qsizetype callsBefore = tray.calls.size();
    clock.advance(1000);
    EXPECT_EQ(main->statusLine->text(), exits(0));
    ASSERT_TRUE(session.ended);
    EXPECT_EQ(session.exitCode, 0);
    // The icon went first, then the guard, then the program.
    EXPECT_TRUE(iconDeletedAtEnd);
    EXPECT_FALSE(guardInstalledAtEnd);
    ASSERT_EQ(tray.calls.size(), callsBefore + 1);
    const platform::TrayIcon& icon = tray.calls.last().icon;
    EXPECT_EQ(icon.window, quintptr(main->winId()));
    EXPECT_EQ(icon.number, 1u);
}

INSTANTIATE_TEST_SUITE_P(Each, ExitTriggers,
                         ::testing::Values(Trigger{"ExitButton", [](app::MainWindow& f) { f.exitButton->click(); }},
                                           Trigger{"FileExit", [](app::MainWindow& f) { f.exitAction->trigger(); }},
                                           Trigger{"CtrlQ",
                                                   [](app::MainWindow& f) {
                                                       QApplication::setActiveWindow(&f);
                                                       QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
                                                   }},
                                           Trigger{"PopupExit", [](app::MainWindow& f) { f.trayExitItem->trigger(); }},
                                           Trigger{"CloseRequest",
                                                   [](app::MainWindow& f) { EXPECT_FALSE(f.close()); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExitCountdown, PopupExitShowsAHiddenWindowFirst) {
    main->minimizeButton->click();
    ASSERT_FALSE(main->isVisible());
    main->trayExitItem->trigger();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    main->hide();
    main->exitButton->click();  // the button leaves visibility alone
    EXPECT_FALSE(main->isVisible());
}

TEST_F(ExitCountdown, KeepOpenStopsAndALaterExitStartsAgainFromFive) {
    main->exitButton->click();
    clock.advance(2000);
    main->keepOpenButton->click();
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    EXPECT_TRUE(main->statusLamp->Value());
    EXPECT_TRUE(exitButtonsHidden());
    EXPECT_EQ(sound.played.size(), 2);
    clock.advance(20000);
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    EXPECT_FALSE(session.ended);

    main->exitButton->click();
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    clock.advance(1000);
    EXPECT_EQ(main->statusLine->text(), exits(4));
}

TEST_F(ExitCountdown, AnyTriggerDuringTheCountRestartsItAtFive) {
    main->exitButton->click();
    clock.advance(3000);
    ASSERT_EQ(main->statusLine->text(), exits(2));
    main->close();
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    clock.advance(4000);
    EXPECT_EQ(main->statusLine->text(), exits(1));
    EXPECT_FALSE(session.ended);
    clock.advance(1000);
    EXPECT_TRUE(session.ended);
}

TEST_F(ExitCountdown, CloseEndsAtOnceLeavingIconAndGuard) {
    main->exitButton->click();
    clock.advance(1000);
    const qsizetype callsBefore = tray.calls.size();
    main->closeNowButton->click();
    EXPECT_TRUE(session.ended);
    EXPECT_EQ(sound.played.size(), 2);  // the cue came first
    EXPECT_EQ(tray.calls.size(), callsBefore);
    EXPECT_TRUE(guardInstalledAtEnd);
}

TEST_F(ExitCountdown, TextWithoutANumberSendsTheCountBelowZeroForGood) {
    main->exitButton->click();
    clock.advance(2000);
    main->statusLine->setText(QStringLiteral("Launching 'About' Screen..."));
    for (int shown = -1; shown >= -4; --shown) {
        clock.advance(1000);
        ASSERT_EQ(main->statusLine->text(), exits(shown));
    }
    clock.advance(60000);
    EXPECT_FALSE(session.ended);
    EXPECT_TRUE(exitButtonsShown());
    main->keepOpenButton->click();
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
}

TEST_F(ExitCountdown, FailingStepsAreSkippedAndTheCountdownStillStarts) {
    sound.onPlay = [] { guard::Raise(53, QStringLiteral("ktvr"), QStringLiteral("File not found")); };
    main->exitButton->click();
    EXPECT_EQ(guard::Err().Number, 53);
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    EXPECT_TRUE(exitButtonsShown());
    main->closeNowButton->click();
    EXPECT_TRUE(session.ended);
}

TEST_F(ExitCountdown, ExitTickReachingZeroFirstEndsTheProgram) {
    main->exitButton->click();  // exit ticks at 1000, 2000, ...
    clock.advance(500);
    main->lockSystemButton->click();  // lock ticks at 1500, 2500, ...: both on one count
    ASSERT_EQ(main->statusLine->text(), QStringLiteral("5"));
    clock.advance(500);
    EXPECT_EQ(main->statusLine->text(), exits(4));
    clock.advance(500);
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("3  seconds to system lock."));
    clock.advance(1500);  // exit 2, lock 1, exit 0
    EXPECT_EQ(main->statusLine->text(), exits(0));
    EXPECT_TRUE(session.ended);
    EXPECT_TRUE(desktop.events.isEmpty());  // never locked
}

TEST_F(ExitCountdown, LockTickReachingZeroFirstLocksAndTheExitCountGoesOnBelowZero) {
    main->lockSystemButton->click();  // lock ticks at 1000, 2000, 3000
    clock.advance(500);
    main->exitButton->click();  // exit ticks at 1500, 2500, 3500, ...
    QStringList whileLocked;
    auto unlocked = unlockWhenShown([&] {
        for (int i = 0; i < 4; ++i) {
            clock.advance(1000);
            whileLocked.append(main->statusLine->text());
        }
        EXPECT_FALSE(session.ended);
    });
    clock.advance(2500);  // lock 4, exit 3, lock 2, exit 1, lock 0: locked
    ASSERT_TRUE(*unlocked);
    EXPECT_EQ(whileLocked.first(), exits(-1));
    EXPECT_EQ(whileLocked.last(), exits(-4));
    // Unlocked: "Idle..." reads as 0, so the count goes on below zero.
    EXPECT_TRUE(exitButtonsShown());
    clock.advance(1000);
    EXPECT_EQ(main->statusLine->text(), exits(-1));
    clock.advance(10000);
    EXPECT_FALSE(session.ended);
    main->closeNowButton->click();
    EXPECT_TRUE(session.ended);
}

TEST_F(ExitCountdown, NothingEndsALockedProgram) {
    bool endedWhileLocked = true;
    bool closeRefused = false;
    auto unlocked = unlockWhenShown([&] {
        // An exit tick reading exactly 0 while locked: the count goes on.
        main->statusLine->setText(QStringLiteral("1"));
        main->exitCountdownTimer->setEnabled(true);
        const qsizetype trayCalls = tray.calls.size();
        clock.advance(1000);
        EXPECT_EQ(main->statusLine->text(), exits(0));
        // No part of the shutdown ran: the icon and the guard are there.
        EXPECT_EQ(tray.calls.size(), trayCalls);
        EXPECT_TRUE(guard::CrashGuardInstalled());
        clock.advance(1000);
        EXPECT_EQ(main->statusLine->text(), exits(-1));
        main->exitCountdownTimer->setEnabled(false);
        // A close request from another program changes nothing.
        main->statusLine->setText(QStringLiteral("locked"));
        closeRefused = !main->close();
        EXPECT_EQ(main->statusLine->text(), QStringLiteral("locked"));
        EXPECT_FALSE(main->exitCountdownTimer->isEnabled());
        // SIGTERM waits for the unlock.
        main->EndRequested(SIGTERM);
        endedWhileLocked = session.ended;
    });
    main->lockNowButton->click();
    ASSERT_TRUE(*unlocked);
    EXPECT_TRUE(closeRefused);
    EXPECT_FALSE(endedWhileLocked);
    // After the unlock the program ends as asked, by the shutdown sequence.
    EXPECT_TRUE(session.ended);
    EXPECT_EQ(session.exitCode, 128 + SIGTERM);
    EXPECT_TRUE(iconDeletedAtEnd);
    EXPECT_FALSE(guardInstalledAtEnd);
}

TEST_F(ExitCountdown, QuitRequestsAreRefusedWhileLockedAndNoEarlyEndOfItsLoopUnlocks) {
    bool quitRefused = false, heldAfterItsLoopEnded = false;
    auto ran = whenModal([&](QWidget* modal) {
        QPointer<lock::LockScreen> lock = qobject_cast<lock::LockScreen*>(modal);
        ASSERT_TRUE(lock);
        QEvent quit(QEvent::Quit);
        QApplication::sendEvent(qApp, &quit);
        quitRefused = !quit.isAccepted() && lock->isVisible();
        // Something ends every running event loop, the lock screen's too.
        QCoreApplication::exit(0);
        QTimer::singleShot(0, [&, lock] {
            heldAfterItsLoopEnded = lock && lock->isVisible() && desktop.hidden;
            if (!lock) return;
            unlockWith(*lock, clock, QStringLiteral("tulip"));
        });
    });
    main->lockNowButton->click();
    clearQuitRequest();
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(quitRefused);
    EXPECT_TRUE(heldAfterItsLoopEnded);
    EXPECT_FALSE(desktop.hidden);  // unlocked by the password only
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(session.ended);
}

TEST_F(ExitCountdown, SessionEndingClosesTheWindowWithoutACountdown) {
    // At log-out the session manager asks the application to quit, and Qt
    // closes every window: no user's close request, so nothing holds it up.
    QEvent quit(QEvent::Quit);
    QApplication::sendEvent(qApp, &quit);
    clearQuitRequest();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(main->exitCountdownTimer->isEnabled());
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    // Afterwards a close request is the user's again.
    main->show();
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->exitCountdownTimer->isEnabled());
}

TEST_F(ExitCountdown, EndSignalWhileUnlockedEndsAtOnceWithoutACountdown) {
    main->EndRequested(SIGTERM);
    EXPECT_TRUE(session.ended);
    EXPECT_EQ(session.exitCode, 128 + SIGTERM);
    EXPECT_TRUE(iconDeletedAtEnd);
    EXPECT_FALSE(guardInstalledAtEnd);
    EXPECT_FALSE(main->exitCountdownTimer->isEnabled());
}

TEST_F(ExitCountdown, UntrappedFaultIsReportedAndEndsTheProgramOnlyAfterTheUnlock) {
    // A fault in an event handler that no step of the program takes.
    auto faultInAnEvent = [] {
        QTimer::singleShot(0, WriteThroughNull);
        QApplication::processEvents();
    };
    bool endedWhileLocked = true;
    auto unlocked = unlockWhenShown([&] {
        faultInAnEvent();
        endedWhileLocked = session.ended;
    });
    main->lockNowButton->click();
    ASSERT_TRUE(*unlocked);
    EXPECT_FALSE(endedWhileLocked);
    ASSERT_FALSE(boxes.shown.isEmpty());
    const ShownBox& report = boxes.shown.first();
    EXPECT_EQ(report.prompt, QStringLiteral("Run-time error '10000':\n\nAccess Violation"));
    EXPECT_EQ(report.style, 16);
    EXPECT_EQ(report.title, QStringLiteral("ktvr"));
    EXPECT_TRUE(session.ended);

    EXPECT_FALSE(guardInstalledAtEnd);  // the end after the unlock took the guard away

    // Unlocked, the report is followed by the end at once.
    guard::InstallCrashGuard();
    session.ended = false;
    boxes.shown.clear();
    faultInAnEvent();
    EXPECT_EQ(boxes.prompts(), QStringList{QStringLiteral("Run-time error '10000':\n\nAccess Violation")});
    EXPECT_TRUE(session.ended);
}

}  // namespace
