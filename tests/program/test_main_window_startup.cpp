// Start-up of the main window: the second copy, the boot mode, the flags, the
// locked start and the tray icon record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "AppFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "services/guard/CrashGuard.h"
#include "windows/lockscreen/LockScreen.h"
#include "windows/options/OptionsDialog.h"
#include "services/settings/ProgramFolder.h"
#include "services/settings/Options.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

using namespace testing_support;

namespace {

// No window is loaded by the fixture itself. A test first prepares the settings, the session and
// its hooks, then calls load(), because message boxes and the lock screen come up inside that
// call.
class Startup : public AppFixture {
protected:
    void TearDown() override {
        // The window goes first, while everything the base fixture set up for it is still in
        // place.
        main.reset();
        AppFixture::TearDown();
    }
    app::MainWindow& load() {
        // The window is stored in the member before it loads, so that callbacks running during
        // load() can already reach it through main.
        main = std::make_unique<app::MainWindow>();
        main->load();
        return *main;
    }
    std::unique_ptr<app::MainWindow> main;
};

TEST_F(Startup, SecondCopyIsToldAndEndsWithoutWindowOrIcon) {
    session.otherCopyRunning = true;
    // The -1 tells a box that never opened from one that opened before any request was made, which
    // gives 0.
    int asked = -1;  // when the running copy was asked to show itself
    boxes.answer([&](const ShownBox&) {
        asked = session.showsAsked;
        return int(platform::AnswerOk);
    });
    app::MainWindow& f = load();
    // Once the message is closed, the running copy is asked for its window.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(session.showsAsked, 1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("KTVR is already running, this copy will now terminate."));
    EXPECT_EQ(boxes.shown[0].style, 48);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
    EXPECT_TRUE(session.ended);
    // The second copy stops early: it gets no icon, no window and no crash guard, all of which
    // belong to the copy already running.
    EXPECT_TRUE(tray.calls.isEmpty());
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(guard::CrashGuardInstalled());
}

// One start of the system: the mode the session reports, the text the label must then hold, and
// whether a warning box is due.
struct BootCase {
    int mode;
    const char* label;
    bool warned;
};
class StartupBootMode : public Startup, public ::testing::WithParamInterface<BootCase> {};

TEST_P(StartupBootMode, WarnsAboutRescueBootAndGoesOn) {
    session.bootMode = GetParam().mode;
    app::MainWindow& f = load();
    EXPECT_EQ(f.bootModeLabel->text(), QString::fromLatin1(GetParam().label));
    // The label is filled in for every mode but stays hidden, so its text is checked without it
    // being on screen.
    EXPECT_FALSE(f.bootModeLabel->isVisibleTo(&f));
    const QStringList expected =
        GetParam().warned ? QStringList{QStringLiteral("Your machine was started in Safe Mode. It is reccommended "
                                                       "that you close KTVR and restart your machine.")}
                          : QStringList{};
    EXPECT_EQ(boxes.prompts(), expected);
    // In mode 0 no box was shown, and the list must not be indexed.
    if (GetParam().warned) {
        EXPECT_EQ(boxes.shown[0].style, 0);
    }
    EXPECT_TRUE(f.isVisible());
    // The warning does not stop the start: the icon is still removed and added, which makes two
    // calls.
    EXPECT_EQ(tray.calls.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupBootMode,
                         ::testing::Values(BootCase{0, "The system was started normally.", false},
                                           BootCase{1, "The system was started in Safe Mode.", true},
                                           BootCase{2, "The system was started in Safe Mode with Network support.",
                                                    true}));

TEST_F(Startup, FlagsReachTheOptionsStateOnlyWhenExactlyTrue) {
    // Three spellings, one for each flag: only "True" switches its option on. "true" therefore
    // does not lock at the start, and "TRUE" leaves the sound off.
    writeSettings(QStringLiteral("[KTVR]\nXchk1=true\nXchk2=True\nXchk3=TRUE\n"));
    app::MainWindow& f = load();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(desktop.events.isEmpty());  // no lock
    const settings::Options& o = settings::options();
    EXPECT_FALSE(o.lockAtStart);
    EXPECT_TRUE(o.startWithSession);
    EXPECT_FALSE(o.soundEffects);
    EXPECT_TRUE(guard::CrashGuardInstalled());
}

// No settings are written before the load, so every option has to come from its default.
TEST_F(Startup, MissingSettingsFileStartsNormallyWithOptionsOff) {
    app::MainWindow& f = load();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.statusLine->text(), QStringLiteral("Idle..."));
    const settings::Options& o = settings::options();
    EXPECT_FALSE(o.lockAtStart || o.startWithSession || o.soundEffects);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(Startup, LockedStartShowsTheLockScreenBeforeTheWindowAndTheIcon) {
    writeSettings(QStringLiteral("[KTVR]\nXchk1=True\nXtimepass=10\n"));
    settings::StorePassword(QStringLiteral("tulip"));
    // The hook has to be set before load(), which does not return until the lock screen has been
    // unlocked. The checks inside it see the window made but not yet shown.
    auto ran = whenModal([this](QWidget* modal) {
        auto* lock = qobject_cast<lock::LockScreen*>(modal);
        ASSERT_NE(lock, nullptr);
        EXPECT_FALSE(main->isVisible());
        EXPECT_TRUE(tray.calls.isEmpty());
        QApplication::setActiveWindow(lock);
        // Lets the lock screen's first timed step run before any key is sent to it.
        clock.advance(10);
        unlockWith(*lock, clock, QStringLiteral("tulip"));
    });
    app::MainWindow& f = load();
    EXPECT_TRUE(*ran);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(settings::options().lockAtStart);
    ASSERT_EQ(tray.calls.size(), 2);
    EXPECT_EQ(setting(settings::Xtimes), QStringLiteral("1"));
}

TEST_F(Startup, LockedStartWithAnUnreadablePasswordDoesNotLockAndSaysSo) {
    // The escape ends at the following backslash, so the stored password is the single character
    // with code 1.
    writeSettings(QStringLiteral("[KTVR]\nXchk1=True\nXcryptpass=\x01\n"));
    app::MainWindow& f = load();
    EXPECT_TRUE(f.isVisible());
    // The password is checked before the desktop is touched, so a lock that could never be opened
    // is not even begun.
    EXPECT_TRUE(desktop.events.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].prompt.contains(QStringLiteral("cannot be read")));
    // The setting stays as it is: a Save in the options window keeps it.
    EXPECT_TRUE(settings::options().lockAtStart);
}

TEST_F(Startup, TrayIconIsRemovedThenAddedWithTheTip) {
    app::MainWindow& f = load();
    ASSERT_EQ(tray.calls.size(), 2);
    EXPECT_EQ(tray.calls[0].change, FakeTray::Removed);
    EXPECT_EQ(tray.calls[1].change, FakeTray::Added);
    // Both calls must name the same window and number, since these identify the icon; otherwise
    // the removal would concern a different icon from the one added.
    for (const FakeTray::Call& call : tray.calls) {
        EXPECT_EQ(call.icon.window, quintptr(f.winId()));
        EXPECT_EQ(call.icon.number, 1u);
    }
    const platform::TrayIcon& icon = tray.calls[1].icon;
    EXPECT_FALSE(icon.picture.isNull());
    EXPECT_EQ(icon.tip, QStringLiteral("KV System Lock v1.1"));
}

TEST_F(Startup, RemovesTheTemporaryCopiesAnInterruptedWriteLeft) {
    writeSettings(QStringLiteral("[KTVR]\nXtimes=2\n"));
    const QDir dir(folder.path());
    // A leftover is the settings file's name, a dot and exactly six characters. The names kept
    // each miss this in one way: three characters in "bak", seven in "Ab12Cd7", and another file's
    // name in front.
    const QStringList stale = {QStringLiteral("ktvr.ini.Ab12Cd"), QStringLiteral("ktvr.ini.zzzzzz")};
    const QStringList kept = {QStringLiteral("ktvr.ini.bak"), QStringLiteral("ktvr.ini.Ab12Cd7"),
                              QStringLiteral("report.txt.Ab12Cd")};
    for (const QString& name : stale + kept) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Xcryptpass=$argon2id$...\n");
    }
    // A second copy leaves them: the running one may be writing.
    session.otherCopyRunning = true;
    {
        // The block destroys the second copy before the fixture's own window is loaded.
        app::MainWindow second;
        second.load();
    }
    for (const QString& name : stale) EXPECT_TRUE(dir.exists(name)) << name.toStdString();
    session.otherCopyRunning = false;
    load();
    for (const QString& name : stale) EXPECT_FALSE(dir.exists(name)) << name.toStdString();
    for (const QString& name : kept) EXPECT_TRUE(dir.exists(name)) << name.toStdString();
    // The settings file itself comes through the removal with its content.
    EXPECT_EQ(setting(settings::Xtimes), QStringLiteral("2"));
}

TEST_F(Startup, SoundCueFollowsTheSoundEffectsBox) {
    writeSettings(QStringLiteral("[KTVR]\nXchk3=True\n"));
    load();
    app::SoundCue();
    // The whole list is compared, so this also shows that loading the window played nothing.
    EXPECT_EQ(sound.played, QStringList{platform::programFile(QStringLiteral("ok.wav"))});
    settings::options().soundEffects = false;  // unsaved change: the cue follows it
    app::SoundCue();
    // Still the one sound from before: the cue looks at the running options at each call, not at
    // the settings file, which still says True.
    EXPECT_EQ(sound.played.size(), 1);
}

}  // namespace
