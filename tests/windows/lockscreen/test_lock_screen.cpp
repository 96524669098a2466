// The lock screen: the seconds shown, Enter and the entry countdown, the "5"
// key, acceptance and time-out, what is spoken shown as well, refusal to
// close, and the unlock's writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "AppFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/common/Led.h"
#include "windows/lockscreen/LockScreen.h"
#include "lockengine/Monitors.h"
#include "services/runtime/Timer.h"
#include "services/settings/CryptString.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

using namespace testing_support;
using lock::LockScreen;

namespace {

const QString kSuffix = QStringLiteral("  seconds to enter a password.");
const QString kAccepted = QStringLiteral("Password Accepted.");
const QString kIncorrect = QStringLiteral("The password you have entered is incorrect.");

class LockScreenTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        settings::StorePassword(QStringLiteral("tulip"));
    }
    // A lock screen loaded and shown, its first 10 ms tick done.
    std::unique_ptr<LockScreen> lockWith(const QString& seconds) {
        if (!seconds.isNull()) settings::WriteSetting(settings::Xtimepass, seconds);
        auto screen = std::make_unique<LockScreen>(main.get());
        EXPECT_TRUE(screen->start());
        screen->show();
        QApplication::setActiveWindow(screen.get());
        clock.advance(10);
        return screen;
    }
    // Enter, the first entry tick (the box takes the keyboard), the text, and
    // the tick that compares it.
    void enterPassword(LockScreen& screen, const QString& text) {
        pressEnter(screen);
        clock.advance(1000);
        typeText(screen, text);
        clock.advance(1000);
    }
    std::unique_ptr<app::MainWindow> main = std::make_unique<app::MainWindow>();
};

TEST_F(LockScreenTest, ShowsTheSecondsThenCountsDownAfterEnterAndTimesOut) {
    auto s = lockWith(QStringLiteral("30"));
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("30"));
    EXPECT_FALSE(s->passwordBox->isEnabled());
    EXPECT_FALSE(s->activateButton->isEnabled());

    pressEnter(*s);
    EXPECT_TRUE(s->passwordBox->isEnabled());
    for (int shown = 29; shown >= 1; --shown) {
        // Between two ticks the count stays: the seconds allowed are no
        // longer written over it.
        clock.advance(500);
        ASSERT_EQ(s->secondsLine->text(), shown == 29 ? QStringLiteral("30") : QString::number(shown + 1) + kSuffix);
        clock.advance(500);
        ASSERT_EQ(s->secondsLine->text(), QString::number(shown) + kSuffix);
    }
    EXPECT_TRUE(speech.spoken.isEmpty());
    clock.advance(1000);  // the thirtieth tick: 0, time is up
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("0") + kSuffix);
    EXPECT_EQ(speech.spoken, QStringList{kIncorrect});
    EXPECT_FALSE(s->passwordBox->isEnabled());
    EXPECT_TRUE(s->passwordBox->text().isEmpty());
    EXPECT_TRUE(s->isLocked);
    clock.advance(10);
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("30"));  // waiting for Enter again
    clock.advance(3000);                                      // and no more counting
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("30"));
    EXPECT_EQ(speech.spoken, QStringList{kIncorrect});
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(LockScreenTest, FiveKeyAddsFiveSecondsBeforeEnter) {
    auto s = lockWith(QStringLiteral("30"));
    pressKey(*s, Qt::Key_5, QStringLiteral("5"));
    pressKey(*s, Qt::Key_5, QStringLiteral("5"));
    clock.advance(10);
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("40"));
    pressEnter(*s);
    clock.advance(1000);
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("39") + kSuffix);
}

// Keys as the display hands them over: queued for the window in one turn of
// the event loop, each going to whatever has the keyboard when its turn
// comes. "\r" is Enter.
void queueKeys(LockScreen& screen, const QString& keys) {
    for (QChar c : keys) {
        const int key = c == QLatin1Char('\r') ? int(Qt::Key_Return) : Qt::Key_A + (c.toUpper().unicode() - 'A');
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(screen.windowHandle(), new QKeyEvent(type, key, Qt::NoModifier, QString(c)));
    }
}

// However soon after Enter the password is typed, all of it reaches the box,
// in order; what was typed before Enter, and Enter itself, do not.
struct TypedAfterEnterCase {
    const char* name;
    const char* withEnter;  // queued in one turn, Enter among them
    int pause;              // ms before the rest
    const char* rest;
};
class TypedAfterEnter : public LockScreenTest, public ::testing::WithParamInterface<TypedAfterEnterCase> {};

TEST_P(TypedAfterEnter, EveryKeyLandsInTheBoxAndTheNextTickAccepts) {
    const TypedAfterEnterCase& c = GetParam();
    auto s = lockWith(QStringLiteral("30"));
    queueKeys(*s, QString::fromLatin1(c.withEnter));
    EXPECT_TRUE(s->passwordBox->text().isEmpty());  // nothing delivered yet
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(s->passwordBox->hasFocus());
    clock.advance(c.pause);
    typeText(*s, QString::fromLatin1(c.rest));
    EXPECT_EQ(s->passwordBox->text(), QStringLiteral("tulip"));
    EXPECT_TRUE(s->isLocked);
    clock.advance(1000 - c.pause % 1000);  // to the next one-second tick
    EXPECT_FALSE(s->isLocked);
    EXPECT_EQ(speech.spoken, QStringList{kAccepted});
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedAfterEnter,
                         ::testing::Values(TypedAfterEnterCase{"AllInTheSameTurnAsEnter", "\rtulip", 0, ""},
                                           TypedAfterEnterCase{"KeysBeforeEnterLeftOut", "xyz\rtulip", 0, ""},
                                           TypedAfterEnterCase{"PartWithEnterTheRestBeforeTheTick", "\rtu", 400, "lip"},
                                           TypedAfterEnterCase{"AllAfterTheFirstTick", "\r", 1000, "tulip"}),
                         [](const ::testing::TestParamInfo<TypedAfterEnterCase>& info) {
                             return std::string(info.param.name);
                         });

// Each spoken text is on the screen too, at once, for five seconds from
// when it was spoken; a later text takes its place.
TEST_F(LockScreenTest, EachSpokenTextIsShownForFiveSeconds) {
    auto s = lockWith(QStringLiteral("1"));
    EXPECT_TRUE(s->caption->text().isEmpty());
    EXPECT_FALSE(s->spokenLine->isVisible());

    pressEnter(*s);
    clock.advance(1000);  // t = 1 s: the entry times out
    EXPECT_EQ(speech.spoken, QStringList{kIncorrect});
    EXPECT_EQ(s->caption->text(), kIncorrect);
    EXPECT_TRUE(s->spokenLine->isVisible());
    EXPECT_EQ(s->spokenLine->text(), kIncorrect);
    clock.advance(3000);  // t = 4 s
    EXPECT_EQ(s->caption->text(), kIncorrect);

    pressEnter(*s);
    typeText(*s, QStringLiteral("tulip"));
    clock.advance(1000);  // t = 5 s: accepted
    EXPECT_EQ(speech.spoken, (QStringList{kIncorrect, kAccepted}));
    EXPECT_EQ(s->caption->text(), kAccepted);
    // Past the first text's five seconds, the second keeps its own.
    clock.advance(4999);
    EXPECT_EQ(s->caption->text(), kAccepted);
    EXPECT_TRUE(s->spokenLine->isVisible());
    clock.advance(1);
    EXPECT_TRUE(s->caption->text().isEmpty());
    EXPECT_FALSE(s->spokenLine->isVisible());
    clock.advance(10'000);
    EXPECT_FALSE(s->spokenLine->isVisible());
}

TEST_F(LockScreenTest, AcceptsAtTheNextTickThenActivateUnlocksAndCounts) {
    settings::WriteSetting(settings::Xtimes, QStringLiteral("7"));
    settings::WriteSetting(settings::name1, QStringLiteral("True"));
    auto s = lockWith(QStringLiteral("30"));

    pressEnter(*s);
    clock.advance(1000);
    typeText(*s, QStringLiteral("tulip"));
    EXPECT_TRUE(s->isLocked);  // nothing is checked between ticks
    clock.advance(1000);
    EXPECT_FALSE(s->isLocked);
    EXPECT_EQ(speech.spoken, QStringList{kAccepted});
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, kAccepted);
    EXPECT_EQ(boxes.shown[0].style, 0);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("30"));
    EXPECT_FALSE(s->passwordBox->isEnabled());
    EXPECT_EQ(s->passwordBox->text(), QStringLiteral("tulip"));
    EXPECT_TRUE(s->activateButton->isEnabled());
    // The entry has ended: nothing counts on, times out or is told again.
    clock.advance(40'000);
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("30"));
    EXPECT_EQ(speech.spoken, QStringList{kAccepted});
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(s->activateButton->isEnabled());

    // The owner hears of the unlock once the desktop is back and the lock
    // screen gone, before the count is written.
    struct Heard {
        QStringList desktopEvents;
        bool lockVisible;
        QString count;
    };
    QList<Heard> heard;
    QObject::connect(s.get(), &LockScreen::Unlocked, [&] {
        heard.append({desktop.events, s->isVisible(), setting(settings::Xtimes)});
    });
    ASSERT_TRUE(waitForFirstFrame(*s));
    EXPECT_EQ(desktop.events, (QStringList{"hide", "saver on"}));
    s->activateButton->click();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].desktopEvents, (QStringList{"hide", "saver on", "saver off", "show"}));
    EXPECT_FALSE(heard[0].lockVisible);
    EXPECT_EQ(heard[0].count, QStringLiteral("7"));
    EXPECT_EQ(desktop.events, (QStringList{"hide", "saver on", "saver off", "show"}));
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(setting(settings::Xtimes), QStringLiteral("8"));
    EXPECT_EQ(setting(settings::name1), QStringLiteral("False"));
    // The lock screen leaves the main window to its owner.
    EXPECT_FALSE(main->isVisible());
}

TEST_F(LockScreenTest, FirstUnlockWithoutACountWritesOne) {
    auto s = lockWith(QStringLiteral("30"));
    enterPassword(*s, QStringLiteral("tulip"));
    s->activateButton->click();
    EXPECT_EQ(setting(settings::Xtimes), QStringLiteral("1"));
}

TEST_F(LockScreenTest, CorrectPasswordIsAcceptedAtTheTickThatReachesZero) {
    auto s = lockWith(QStringLiteral("3"));
    pressEnter(*s);
    clock.advance(2000);
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("1") + kSuffix);
    typeText(*s, QStringLiteral("tulip"));
    clock.advance(1000);
    EXPECT_FALSE(s->isLocked);
    EXPECT_TRUE(s->activateButton->isEnabled());
    EXPECT_EQ(speech.spoken, QStringList{kAccepted});
}

TEST_F(LockScreenTest, ComparisonIsExact) {
    auto s = lockWith(QStringLiteral("30"));
    pressEnter(*s);
    clock.advance(1000);
    for (const QString& wrong : {QStringLiteral("Tulip"), QStringLiteral("tulip "), QStringLiteral("tuli")}) {
        s->passwordBox->setText(wrong);
        clock.advance(1000);
        EXPECT_TRUE(s->isLocked) << qPrintable(wrong);
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(LockScreenTest, FiveInsideThePasswordKeepsTheEntryFromTimingOut) {
    settings::StorePassword(QStringLiteral("ab5"));
    auto s = lockWith(QStringLiteral("3"));
    pressEnter(*s);
    clock.advance(1000);
    typeText(*s, QStringLiteral("x5"));
    clock.advance(10);
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("8"));  // the seconds, written over the count
    clock.advance(20'000);
    EXPECT_TRUE(s->isLocked);
    EXPECT_TRUE(s->passwordBox->isEnabled());  // never timed out
    EXPECT_TRUE(speech.spoken.isEmpty());
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("8"));
}

TEST_F(LockScreenTest, RefusesToCloseWhileLockedButNotAfterAcceptance) {
    auto s = lockWith(QStringLiteral("30"));
    EXPECT_FALSE(s->close());
    s->reject();
    pressKey(*s, Qt::Key_Escape);
    EXPECT_TRUE(s->isVisible());
    enterPassword(*s, QStringLiteral("tulip"));
    EXPECT_TRUE(s->close());
}

TEST_F(LockScreenTest, EnterAfterAcceptanceAcceptsTheKeptTextAgain) {
    auto s = lockWith(QStringLiteral("30"));
    enterPassword(*s, QStringLiteral("tulip"));
    pressEnter(*s);
    EXPECT_TRUE(s->activateButton->isEnabled());
    clock.advance(1000);
    EXPECT_EQ(boxes.prompts(), (QStringList{kAccepted, kAccepted}));
}

struct SecondsCase {
    const char* stored;  // nullptr: no Xtimepass at all
    const char* shown;
    const char* firstEntryTick;
};
class LockSeconds : public LockScreenTest, public ::testing::WithParamInterface<SecondsCase> {};

// What the seconds setting gives, including texts no number can be read from.
TEST_P(LockSeconds, SettingBecomesTheSecondsAllowed) {
    const SecondsCase& c = GetParam();
    auto s = lockWith(c.stored ? QString::fromLatin1(c.stored) : QString());
    EXPECT_EQ(s->secondsLine->text(), QString::fromLatin1(c.shown));
    pressEnter(*s);
    clock.advance(1000);
    EXPECT_EQ(s->secondsLine->text(), QString::fromLatin1(c.firstEntryTick) + kSuffix);
    clock.advance(2000);
    EXPECT_TRUE(s->isLocked);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockSeconds,
                         ::testing::Values(SecondsCase{"30", "30", "29"}, SecondsCase{nullptr, "30", "29"},
                                           SecondsCase{"", "30", "29"}, SecondsCase{"soon", "30", "29"},
                                           SecondsCase{"40000", "32767", "32766"},
                                           SecondsCase{"0", "0", "-1"},  // never times out
                                           SecondsCase{"-3", "-3", "-4"}));

// With no seconds allowed the count shown after an acceptance reads 0: the
// acceptance must hold all the same, or no password could ever unlock.
class NoSecondsAllowed : public LockScreenTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoSecondsAllowed, TheRightPasswordStillUnlocks) {
    auto s = lockWith(QString::fromLatin1(GetParam()));
    ASSERT_EQ(s->secondsAllowed, 0);
    enterPassword(*s, QStringLiteral("tulip"));
    EXPECT_FALSE(s->isLocked);
    EXPECT_TRUE(s->activateButton->isEnabled());
    EXPECT_EQ(s->passwordBox->text(), QStringLiteral("tulip"));
    EXPECT_EQ(speech.spoken, QStringList{kAccepted});
    clock.advance(5000);  // nothing takes the acceptance back later either
    EXPECT_TRUE(s->activateButton->isEnabled());
    s->activateButton->click();
    EXPECT_FALSE(desktop.hidden);
}

INSTANTIATE_TEST_SUITE_P(ZeroSeconds, NoSecondsAllowed, ::testing::Values("0", "0.4", "-0", "0x10", "1e-9", " 0 "));

TEST_F(LockScreenTest, FiveKeyStopsAtTheSixteenBitLimit) {
    auto s = lockWith(QStringLiteral("32765"));
    pressKey(*s, Qt::Key_5, QStringLiteral("5"));
    pressKey(*s, Qt::Key_5, QStringLiteral("5"));
    clock.advance(10);
    EXPECT_EQ(s->secondsLine->text(), QStringLiteral("32767"));
    EXPECT_TRUE(s->isLocked);
}

TEST_F(LockScreenTest, NoStoredPasswordAcceptsTheEmptyEntry) {
    settings::WriteSetting(settings::Xcryptpass, QString());
    auto s = lockWith(QStringLiteral("30"));
    pressEnter(*s);
    clock.advance(1000);
    EXPECT_FALSE(s->isLocked);
}

TEST_F(LockScreenTest, LegacyPasswordStillUnlocks) {
    settings::WriteSetting(settings::Xcryptpass, settings::CryptString(QStringLiteral("rose"), true));
    auto s = lockWith(QStringLiteral("30"));
    enterPassword(*s, QStringLiteral("rose"));
    EXPECT_FALSE(s->isLocked);
}

TEST_F(LockScreenTest, UnreadablePasswordRefusesToLockAndTakesNothing) {
    settings::WriteSetting(settings::Xcryptpass, QString(QChar(1)));
    LockScreen s(main.get());
    EXPECT_FALSE(s.start());
    EXPECT_FALSE(s.isLocked);
    EXPECT_TRUE(desktop.events.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].prompt.contains(QStringLiteral("cannot be read")));
}

// Which box a lock that could not be taken shows: the other program is only
// blamed when another client held a grab to the end.
struct RefusalCase {
    bool supported;
    platform::FailureReason reason;
    const char* prompt;
};
class RefusedDesktop : public LockScreenTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedDesktop, IsNotCalledLockedAndTheBoxSaysWhy) {
    const RefusalCase& c = GetParam();
    desktop.refuse = true;
    desktop.isSupported = c.supported;
    desktop.failure = c.reason;
    LockScreen s(main.get());
    EXPECT_FALSE(s.start());
    EXPECT_FALSE(s.isLocked);
    EXPECT_EQ(desktop.events, QStringList{"hide"});
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, QString::fromLatin1(c.prompt));
    EXPECT_EQ(boxes.shown[0].style, platform::IconWarning);
}

const char* const kHeldElsewhere =
    "KTVR could not take the keyboard and mouse from another program, so the system was NOT locked. Please try "
    "again.";
const char* const kNotTaken =
    "KTVR could not take the keyboard and mouse, so the system was NOT locked. Please try again.";
const char* const kNotX11 =
    "KTVR locks X11 desktops and Wayland desktops whose display it is told (WAYLAND_DISPLAY), and this session is "
    "neither, so the system was NOT locked.";

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDesktop,
                         ::testing::Values(RefusalCase{true, platform::FailureReason::HeldByAnotherClient,
                                                       kHeldElsewhere},
                                           RefusalCase{true, platform::FailureReason::NotTaken, kNotTaken},
                                           RefusalCase{true, platform::FailureReason::None, kNotTaken},
                                           RefusalCase{false, platform::FailureReason::NotTaken, kNotX11},
                                           RefusalCase{false, platform::FailureReason::HeldByAnotherClient, kNotX11}));

// The window covers every monitor; its bands and controls all go on one.
struct LayoutCase {
    const char* name;
    QList<platform::Monitor> monitors;
    QPoint pointer;
    QRect expected;  // the monitor holding the layout
};
class LockLayout : public LockScreenTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LockLayout, CoversEveryMonitorAndLaysOutOnOne) {
    const LayoutCase& c = GetParam();
    monitors.list = c.monitors;
    monitors.pointerAt = c.pointer;
    platform::setMonitors(&monitors);
    auto s = lockWith(QStringLiteral("30"));
    QRect all;
    for (const platform::Monitor& m : c.monitors) all |= m.geometry;
    ASSERT_EQ(s->geometry(), all);

    auto global = [&](QWidget* w) { return w->geometry().translated(s->geometry().topLeft()); };
    const QRect m = c.expected;
    EXPECT_EQ(global(s->topBand).topLeft(), m.topLeft());
    EXPECT_EQ(global(s->topBand).width(), m.width());
    EXPECT_EQ(global(s->bottomBand).bottomRight(), m.bottomRight());
    EXPECT_EQ(global(s->bottomBand).width(), m.width());
    EXPECT_EQ(global(s->leftBand).left(), m.left());
    EXPECT_EQ(global(s->rightBand).right(), m.right());
    for (QWidget* w :
         {static_cast<QWidget*>(s->topBand), static_cast<QWidget*>(s->bottomBand), static_cast<QWidget*>(s->leftBand),
          static_cast<QWidget*>(s->rightBand), static_cast<QWidget*>(s->lockedMessage),
          static_cast<QWidget*>(s->enterHint), static_cast<QWidget*>(s->passwordLabel),
          static_cast<QWidget*>(s->passwordBox), static_cast<QWidget*>(s->activateButton),
          static_cast<QWidget*>(s->secondsLine), static_cast<QWidget*>(s->spokenLine)})
        EXPECT_TRUE(m.contains(global(w)))
            << qPrintable(w->objectName()) << " at " << global(w).x() << "," << global(w).y();
    // "Activate" at its place in the layout, centred on that monitor.
    EXPECT_EQ(global(s->activateButton).center(),
              QPoint(m.x() + (m.width() - 809) / 2 + 208 + 184, m.y() + (m.height() - 609) / 2 + 296 + 12));
    // "Password:" just left of its box, on the same line.
    const QRect label = global(s->passwordLabel), box = global(s->passwordBox);
    EXPECT_LT(label.right(), box.left());
    EXPECT_LE(box.left() - label.right(), 5);
    EXPECT_TRUE(label.top() < box.bottom() && box.top() < label.bottom());
}

const QRect kLeft(0, 0, 1024, 768), kRight(1024, 0, 1280, 1024);
INSTANTIATE_TEST_SUITE_P(
    Monitors, LockLayout,
    ::testing::Values(
        LayoutCase{"One", {{kLeft, 1, true}}, QPoint(10, 10), kLeft},
        LayoutCase{"PointerOnTheSecond", {{kLeft, 1, true}, {kRight, 1, false}}, QPoint(1500, 900), kRight},
        LayoutCase{"PointerOnThePrimary", {{kLeft, 1, false}, {kRight, 1, true}}, QPoint(5, 700), kLeft},
        LayoutCase{"PointerOffEveryMonitorGoesToThePrimary",
                   {{kLeft, 1, false}, {kRight, 1, true}},
                   QPoint(1000, 900),
                   kRight},
        LayoutCase{"NoPrimaryGoesToTheFirst", {{kRight, 1, false}, {kLeft, 1, false}}, QPoint(-1, -1), kRight},
        LayoutCase{"LeftOfTheOrigin",
                   {{QRect(-1280, -200, 1280, 1024), 1, false}, {kLeft, 1, true}},
                   QPoint(-600, 0),
                   QRect(-1280, -200, 1280, 1024)},
        LayoutCase{"Stacked",
                   {{kLeft, 1, true}, {QRect(0, 768, 1024, 768), 1, false}},
                   QPoint(500, 1000),
                   QRect(0, 768, 1024, 768)}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

class ThrowingSpeech : public platform::SpeechService {
public:
    void speak(const QString&) override { throw std::runtime_error("no voice"); }
};

TEST_F(LockScreenTest, ErrorInsideAHandlerIsReportedAndTheLockStays) {
    ThrowingSpeech broken;
    platform::setSpeech(&broken);
    auto s = lockWith(QStringLiteral("1"));
    pressEnter(*s);
    clock.advance(1000);                        // time-out: speaking fails
    EXPECT_EQ(s->caption->text(), kIncorrect);  // what was not heard is still shown
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].prompt.contains(QStringLiteral("The system stays locked.")));
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->isLocked);
    EXPECT_FALSE(s->close());
    platform::setSpeech(&speech);
}

TEST_F(LockScreenTest, DestroyedLockScreenGivesTheDesktopBack) {
    {
        auto s = lockWith(QStringLiteral("30"));
        EXPECT_TRUE(desktop.hidden);
    }
    EXPECT_FALSE(desktop.hidden);
}

// Where the monitor is smaller than the layout (a small screen, or a desktop
// scaled up), the layout shrinks with its fonts: every text is still whole,
// in its place, and clear of the others.
class SmallMonitor : public LockScreenTest, public ::testing::WithParamInterface<QRect> {};

TEST_P(SmallMonitor, EveryTextStaysWholeAndApart) {
    const QRect m = GetParam();
    monitors.list = {{m, 1, true}};
    monitors.pointerAt = m.center();
    platform::setMonitors(&monitors);
    auto s = lockWith(QStringLiteral("30"));
    s->secondsLine->setText(QStringLiteral("30  seconds to enter a password."));
    s->bottomBand->setText(QStringLiteral("Kestrovane System Lock"));
    s->caption->show(kIncorrect);  // the longest text spoken

    const QList<QLabel*> labels = {s->topBand,       s->bottomBand,  s->lockedMessage, s->enterHint,
                                   s->passwordLabel, s->secondsLine, s->spokenLine};
    for (QLabel* l : labels) {
        const QRect room = l->contentsRect();
        const int flags = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect needs = l->fontMetrics().boundingRect(room, flags, l->text());
        EXPECT_TRUE(room.contains(needs)) << qPrintable(l->text()) << ": needs " << needs.width() << "x"
                                          << needs.height() << ", has " << room.width() << "x" << room.height();
        EXPECT_TRUE(m.contains(l->geometry())) << qPrintable(l->text());
    }
    // The button's caption and the password box's text fit their boxes.
    EXPECT_LE(s->activateButton->fontMetrics().height(), s->activateButton->height());
    EXPECT_LE(s->passwordBox->fontMetrics().height(), s->passwordBox->height());
    // No control runs over another or over a band.
    const QList<QWidget*> controls = {s->lockedMessage,  s->enterHint,   s->passwordLabel, s->passwordBox,
                                      s->activateButton, s->secondsLine, s->spokenLine};
    const QList<QWidget*> bands = {s->topBand, s->bottomBand, s->leftBand, s->rightBand};
    for (QWidget* a : controls) {
        for (QWidget* b : controls)
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()));
            }
        for (QWidget* band : bands) EXPECT_FALSE(a->geometry().intersects(band->geometry()));
    }
}

INSTANTIATE_TEST_SUITE_P(Monitors, SmallMonitor,
                         ::testing::Values(QRect(0, 0, 640, 400),   // 1280x800 at scale 2
                                           QRect(0, 0, 960, 540),   // 1920x1080 at scale 2
                                           QRect(0, 0, 1024, 768),  // room enough
                                           QRect(0, 0, 800, 480)),
                         [](const ::testing::TestParamInfo<QRect>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
