// What the login manager and other starts of the program ask of the running
// copy: a lock at once, an unlock, and the lock before the machine sleeps with
// the delay on sleep held only while unlocked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "LoadedMainFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "lockengine/DesktopKind.h"
#include "windows/lockscreen/LockScreen.h"
#include "services/runtime/Timer.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"
#include "windows/common/Led.h"

using namespace testing_support;

namespace {

class SessionRequests : public LoadedMainFixture {
protected:
    // Notes what the program looked like under the lock screen that the next
    // modal turns out to be, runs `meanwhile` there, then unlocks it.
    std::shared_ptr<bool> unlockWhenShown(std::function<void(lock::LockScreen&)> meanwhile = {}) {
        return unlockLockScreenWhenShown([this, meanwhile](lock::LockScreen& screen) {
            mainVisibleWhileLocked = main->isVisible();
            delayWhileLocked = login.delayHeld;
            answersWhileLocked = session.lockAnswers;
            if (meanwhile) meanwhile(screen);
        });
    }
    int locksTaken() const { return int(desktop.events.count(QStringLiteral("hide"))); }
    void expectIdle() {
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
        EXPECT_TRUE(main->statusLamp->Value());
        EXPECT_FALSE(main->lockCountdownTimer->isEnabled());
        EXPECT_FALSE(main->exitCountdownTimer->isEnabled());
        for (QPushButton* b : {main->cancelLockButton, main->keepOpenButton, main->closeNowButton, main->lockNowButton})
            EXPECT_FALSE(b->isVisibleTo(main.get())) << qPrintable(b->text());
        EXPECT_FALSE(desktop.hidden);
        EXPECT_TRUE(login.delayHeld);
    }

    bool mainVisibleWhileLocked = true;
    bool delayWhileLocked = true;
    std::vector<bool> answersWhileLocked;  // what ktvr --lock had been told by then
};

TEST_F(SessionRequests, TheOneCopyListensAndHoldsTheSleepDelay) {
    EXPECT_TRUE(login.watched);
    EXPECT_TRUE(session.lockRequest != nullptr);
    EXPECT_TRUE(login.delayHeld);
}

TEST_F(SessionRequests, ASecondCopyListensToNothing) {
    FakeLoginSession other;
    platform::setLoginSession(&other);
    session.otherCopyRunning = true;
    session.lockRequest = nullptr;
    app::MainWindow second;
    second.load();
    EXPECT_FALSE(other.watched);
    EXPECT_FALSE(session.lockRequest);
    EXPECT_FALSE(other.delayHeld);
    platform::setLoginSession(&login);
}

// Wherever the main window stands, a lock request locks at once and the
// unlock leaves it at rest: no countdown goes on.
struct StartingPoint {
    const char* name;
    std::function<void(app::MainWindow&, VirtualClock&)> reach;
};
void PrintTo(const StartingPoint& point, std::ostream* os) { *os << point.name; }
class LockFrom : public SessionRequests, public ::testing::WithParamInterface<StartingPoint> {};

TEST_P(LockFrom, LocksAtOnceAndComesBackToRest) {
    GetParam().reach(*main, clock);
    for (const char* source : {"login manager", "ktvr --lock"}) {
        auto unlocked = unlockWhenShown();
        if (std::string(source) == "login manager") login.lock();
        else session.lockRequest();
        EXPECT_TRUE(*unlocked) << source;
        EXPECT_FALSE(mainVisibleWhileLocked) << source;
        EXPECT_FALSE(delayWhileLocked) << source;  // the lock is up: the machine may sleep
        // The start that asked hears of the lock while it is up, not after.
        EXPECT_EQ(answersWhileLocked,
                  std::string(source) == "ktvr --lock" ? std::vector<bool>{true} : std::vector<bool>{})
            << source;
        session.lockAnswers.clear();
        expectIdle();
        clock.advance(10'000);  // nothing left counting
        EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle...")) << source;
        EXPECT_FALSE(session.ended) << source;
        GetParam().reach(*main, clock);
    }
    EXPECT_EQ(setting(settings::Xtimes), QStringLiteral("2"));
}

INSTANTIATE_TEST_SUITE_P(
    Main, LockFrom,
    ::testing::Values(StartingPoint{"Idle", [](app::MainWindow&, VirtualClock&) {}},
                      StartingPoint{"LockCountdown",
                                    [](app::MainWindow& f, VirtualClock& c) {
                                        f.lockSystemButton->click();
                                        c.advance(2000);
                                    }},
                      StartingPoint{"ExitCountdown",
                                    [](app::MainWindow& f, VirtualClock& c) {
                                        f.exitButton->click();
                                        c.advance(2000);
                                    }},
                      StartingPoint{"InTheTray", [](app::MainWindow& f, VirtualClock&) { f.minimizeButton->click(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionRequests, LockWhileLockedOrBeingLockedDoesNothing) {
    // While the desktop is being taken.
    desktop.onHide = [this] {
        desktop.onHide = nullptr;
        login.lock();
        login.prepareForSleep(true);
        session.lockRequest();
    };
    auto unlocked = unlockWhenShown([this](lock::LockScreen&) {
        // And once the lock is up.
        login.lock();
        session.lockRequest();
        EXPECT_EQ(QApplication::activeModalWidget()->metaObject()->className(), std::string("lock::LockScreen"));
    });
    login.lock();
    EXPECT_TRUE(*unlocked);
    EXPECT_EQ(locksTaken(), 1);
    // Both asking starts are told the desktop is locked: the one that came
    // while it was being taken once it was up.
    EXPECT_EQ(session.lockAnswers, std::vector<bool>({true, true}));
    login.prepareForSleep(false);
    expectIdle();
}

// Another start of the program asks for the main window: shown, not
// minimised, and active, wherever it was; while locked nothing shows.
TEST_F(SessionRequests, AShowRequestBringsTheWindowBackUnlessLocked) {
    ASSERT_TRUE(session.showRequest);
    const std::pair<const char*, std::function<void()>> places[] = {
        {"hidden in the tray", [this] { main->minimizeButton->click(); }},
        {"minimised", [this] { main->showMinimized(); }},
        {"behind another window", [] {}},
    };
    QWidget other;
    for (const auto& [name, put] : places) {
        put();
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        session.showRequest();
        QApplication::processEvents();
        EXPECT_TRUE(main->isVisible()) << name;
        EXPECT_FALSE(main->isMinimized()) << name;
        EXPECT_EQ(QApplication::activeWindow(), main.get()) << name;
    }
    other.hide();

    bool shownWhileLocked = true;
    auto unlocked = unlockWhenShown([&](lock::LockScreen&) {
        session.showRequest();
        QApplication::processEvents();
        shownWhileLocked = main->isVisible();
        EXPECT_EQ(QApplication::activeModalWidget()->metaObject()->className(), std::string("lock::LockScreen"));
    });
    main->minimizeButton->click();
    login.lock();
    EXPECT_TRUE(*unlocked);
    EXPECT_FALSE(shownWhileLocked);
    expectIdle();
}

TEST_F(SessionRequests, LockOverAnOpenWindowLeavesItOpenAfterTheUnlock) {
    QWidget* passwordWindow = nullptr;
    std::shared_ptr<bool> unlocked;
    auto opened = whenModal([&](QWidget* modal) {
        passwordWindow = modal;
        unlocked = unlockWhenShown();
        login.lock();
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), modal);
        modal->close();
    });
    main->passwordButton->click();  // "Password"
    ASSERT_TRUE(*opened);
    ASSERT_TRUE(unlocked && *unlocked);
    EXPECT_EQ(locksTaken(), 1);
    expectIdle();
}

TEST_F(SessionRequests, SleepLocksFirstAndTheDelayFollowsTheLock) {
    auto unlocked = unlockWhenShown([this](lock::LockScreen&) {
        EXPECT_FALSE(login.delayHeld);
        login.prepareForSleep(false);  // woken up, still locked: no delay yet
        EXPECT_FALSE(login.delayHeld);
        login.prepareForSleep(true);  // and asleep again
        EXPECT_FALSE(login.delayHeld);
        login.prepareForSleep(false);
    });
    login.prepareForSleep(true);
    EXPECT_TRUE(*unlocked);
    EXPECT_EQ(locksTaken(), 1);
    EXPECT_EQ(login.events, QStringList({"delay held", "delay released", "delay held"}));
    expectIdle();
}

TEST_F(SessionRequests, SleepWhenTheLockCannotBeTakenLetsTheMachineSleep) {
    desktop.refuse = true;
    login.prepareForSleep(true);
    EXPECT_EQ(locksTaken(), 1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_FALSE(login.delayHeld);  // holding it would only hold up the sleep
    EXPECT_TRUE(main->isVisible());
    login.prepareForSleep(false);
    EXPECT_TRUE(login.delayHeld);
    desktop.refuse = false;
}

TEST_F(SessionRequests, ALockRequestThatCannotLockIsToldSo) {
    desktop.refuse = true;
    session.lockRequest();
    EXPECT_EQ(locksTaken(), 1);
    EXPECT_EQ(session.lockAnswers, std::vector<bool>{false});
    EXPECT_TRUE(main->isVisible());
    desktop.refuse = false;
}

TEST_F(SessionRequests, UnlockEndsALockThatIsUpAndNothingElse) {
    login.unlock();  // idle: nothing
    EXPECT_TRUE(desktop.events.isEmpty());
    auto ended = whenModal([this](QWidget* modal) {
        ASSERT_TRUE(desktop.hidden);
        ASSERT_TRUE(waitForFirstFrame(*qobject_cast<lock::LockScreen*>(modal)));
        login.unlock();
    });
    login.lock();
    EXPECT_TRUE(*ended);
    EXPECT_EQ(desktop.events, QStringList({"hide", "saver on", "saver off", "show"}));
    EXPECT_EQ(setting(settings::Xtimes), QStringLiteral("1"));
    expectIdle();
}

TEST_F(SessionRequests, UnlockWhileTheLockIsBeingTakenIsNotHeard) {
    desktop.onHide = [this] {
        desktop.onHide = nullptr;
        login.unlock();
    };
    auto unlocked = unlockWhenShown([this](lock::LockScreen&) { EXPECT_TRUE(desktop.hidden); });
    login.lock();
    EXPECT_TRUE(*unlocked);
    expectIdle();
}

// The machine may sleep, and the session is called locked, only once the
// lock's first frame is on the screen, not once keyboard and pointer are held.
TEST_F(SessionRequests, TheLockCountsOnlyOnceItsFirstFrameIsOnTheScreen) {
    desktop.showsLock = false;
    for (const char* source : {"login manager", "sleep"}) {
        auto checked = whenModal([&](QWidget* modal) {
            auto* screen = qobject_cast<lock::LockScreen*>(modal);
            ASSERT_NE(screen, nullptr);
            // Painted, and painted again, while the display does not show it.
            for (int i = 0; i < 3; ++i) {
                screen->repaint();
                QCoreApplication::processEvents();
            }
            EXPECT_FALSE(screen->ShownOnScreen()) << source;
            EXPECT_TRUE(login.delayHeld) << source;
            EXPECT_FALSE(desktop.saverRunning) << source;
            desktop.showsLock = true;
            screen->update();
            EXPECT_TRUE(waitForFirstFrame(*screen)) << source;
            EXPECT_FALSE(login.delayHeld) << source;
            EXPECT_TRUE(desktop.saverRunning) << source;
            desktop.showsLock = false;
            unlockWith(*screen, clock, QStringLiteral("tulip"));
        });
        if (std::string(source) == "sleep") login.prepareForSleep(true);
        else login.lock();
        EXPECT_TRUE(*checked) << source;
        login.prepareForSleep(false);
        expectIdle();
    }
}

// Where the session cannot be locked (a Wayland session) the program makes
// no promise: no delay on sleep, and a sleep passes without a word. The
// session's own Lock and ktvr --lock are told that nothing was locked.
TEST_F(SessionRequests, WhereTheSessionCannotBeLockedNothingIsPromised) {
    desktop.isSupported = false;
    desktop.refuse = true;
    FakeLoginSession other;
    platform::setLoginSession(&other);
    app::MainWindow alone;
    session.lockRequest = nullptr;
    alone.load();
    EXPECT_TRUE(other.watched);
    EXPECT_FALSE(other.delayHeld);
    other.prepareForSleep(true);
    other.prepareForSleep(false);
    EXPECT_TRUE(desktop.events.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(other.events.isEmpty());  // never held, never released

    std::vector<bool> answersInTheBox;
    boxes.answer([&](const ShownBox&) {
        answersInTheBox = session.lockAnswers;
        return platform::AnswerOk;
    });
    ASSERT_TRUE(session.lockRequest);
    session.lockRequest();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, QString::fromLatin1(platform::kNoLockableDesktop));
    EXPECT_EQ(answersInTheBox, std::vector<bool>{false});  // told before the box is answered
    EXPECT_EQ(session.lockAnswers, std::vector<bool>{false});
    other.lock();
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(other.events.isEmpty());
    platform::setLoginSession(&login);
    desktop.isSupported = true;
    desktop.refuse = false;
}

// A start straight into the lock screen is the session's from the start: no
// delay on sleep while it holds, and the session's Unlock is heard.
class SessionRequestsAtStart : public AppFixture {};

TEST_F(SessionRequestsAtStart, ALockedStartIsListenedToAndHoldsNoDelay) {
    writeSettings(QStringLiteral("[KTVR]\nXchk1=True\nXtimepass=10\n"));
    settings::StorePassword(QStringLiteral("tulip"));
    bool delayWhileLocked = true;
    auto ran = whenModal([&](QWidget* modal) {
        ASSERT_NE(qobject_cast<lock::LockScreen*>(modal), nullptr);
        EXPECT_TRUE(waitForFirstFrame(*qobject_cast<lock::LockScreen*>(modal)));
        EXPECT_TRUE(login.watched);
        delayWhileLocked = login.delayHeld;
        login.unlock();
    });
    app::MainWindow main;
    main.load();
    EXPECT_TRUE(*ran);
    EXPECT_FALSE(delayWhileLocked);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(desktop.hidden);
    EXPECT_TRUE(login.delayHeld);
    EXPECT_EQ(setting(settings::Xtimes), QStringLiteral("1"));
}

}  // namespace
