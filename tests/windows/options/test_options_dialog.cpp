// The options window: what it shows, Save's writes and the autostart entry,
// "Select All", "Deselect All", every way of closing, the running options the
// sound cue reads before and after a close, and the three commands that open it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "AppFixture.h"
#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "windows/options/OptionsDialog.h"
#include "services/settings/Options.h"
#include "services/settings/ProgramFolder.h"
#include "services/desktop/StartupList.h"
#include "services/settings/Settings.h"

using namespace testing_support;
using options::OptionsDialog;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// c1, c2 and c3 stand for Xchk1, Xchk2 and Xchk3: lock at start, start with the session, sound
// effects. The helpers below and the brace lists in the tests rely on this order.
struct Checks {
    bool c1, c2, c3;
    bool operator==(const Checks&) const = default;
};
// GoogleTest finds PrintTo by the namespace of its argument, so it must stay beside the type. A
// failed comparison then shows a value such as {1,0,1}.
void PrintTo(const Checks& c, std::ostream* os) { *os << '{' << c.c1 << ',' << c.c2 << ',' << c.c3 << '}'; }

Checks checksOf(const OptionsDialog& w) {
    return {w.lockAtStartBox->isChecked(), w.startWithSessionBox->isChecked(), w.soundEffectsBox->isChecked()};
}
// Same order as the overload for the window, so one expected value can be compared with the boxes
// shown and with the running options.
Checks checksOf(const settings::Options& o) { return {o.lockAtStart, o.startWithSession, o.soundEffects}; }
void setChecks(OptionsDialog& w, const Checks& c) {
    w.lockAtStartBox->setChecked(c.c1);
    w.startWithSessionBox->setChecked(c.c2);
    w.soundEffectsBox->setChecked(c.c3);
}

// Points the start-up list at a temporary folder, so a Save in these tests leaves the autostart
// entries of the user running them alone. Tests that need to watch or refuse the calls register
// their own list over this one.
class OptionsWindow : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(config.isValid());
        autostart = std::make_unique<platform::XdgAutostart>(config.path());
        platform::setStartupList(autostart.get());
    }
    // The main window goes first, while the start-up list is still registered. The raw pointer is
    // then taken back before the fixture's members, and the list among them, are destroyed.
    void TearDown() override {
        main.reset();
        platform::setStartupList(nullptr);
        AppFixture::TearDown();
    }
    // The settings file and any replacement start-up list must be in place before this call,
    // because start-up reads the options and searches the list once while doing so.
    app::MainWindow& load() {
        main = std::make_unique<app::MainWindow>();
        main->load();
        return *main;
    }
    // The running options, read from the file when none are held.
    settings::Options& state() { return settings::options(); }
    // Runs `action` in the options window once an opening command shows it.
    std::shared_ptr<bool> whileOpen(std::function<void(OptionsDialog&)> action) {
        // Arm this before the command that opens the window: that click returns only once the
        // window has closed, so nothing after it can act on the open window. The action is copied
        // into the callback because it runs after whileOpen has returned; what it captures by
        // reference must live until the click is over. The returned flag tells whether the
        // callback ran.
        return whenModal([action](QWidget* modal) {
            auto* w = qobject_cast<OptionsDialog*>(modal);
            ASSERT_NE(w, nullptr);
            action(*w);
            // An action that leaves the window open would keep the opening click from ever
            // returning. After a Save the window is already hidden, so Close is not pressed as
            // well.
            if (w->isVisible()) w->closeButton->click();
        });
    }
    QString autostartEntry() const { return config.filePath(QStringLiteral("autostart/ktvr.desktop")); }

    // Members are destroyed in reverse order, so the temporary folder outlives both the list that
    // writes into it and the main window.
    QTemporaryDir config;
    std::unique_ptr<platform::XdgAutostart> autostart;
    std::unique_ptr<app::MainWindow> main;
};

struct LoadCase {
    const char* name;
    const char* file;  // nullptr: no settings file
    Checks checks;
    const char* seconds;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class OptionsLoad : public OptionsWindow, public ::testing::WithParamInterface<LoadCase> {};

// The dialog is built without a main window, so its constructor alone has to fill the boxes from
// the file. Only the exact text True ticks a box: true, TRUE and 1 leave it clear. The seconds are
// shown unchecked, even when they are "soon".
TEST_P(OptionsLoad, ChecksExactlyTrueAndTakesTheSecondsAsStored) {
    if (GetParam().file) writeSettings(QString::fromLatin1(GetParam().file));
    OptionsDialog w;
    EXPECT_EQ(checksOf(w), GetParam().checks);
    EXPECT_EQ(w.secondsBox->text(), QString::fromLatin1(GetParam().seconds));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsLoad,
    ::testing::Values(
        LoadCase{"NoSettingsFile", nullptr, {false, false, false}, ""},
        LoadCase{"AllSet", "[KTVR]\nXchk1=True\nXchk2=True\nXchk3=True\nXtimepass=12\n", {true, true, true}, "12"},
        LoadCase{"OtherSpellingsAreClear",
                 "[KTVR]\nXchk1=true\nXchk2=TRUE\nXchk3=1\nXtimepass=soon\n",
                 {false, false, false},
                 "soon"},
        LoadCase{"Mixed", "[KTVR]\nXchk2=True\nXchk3=False\nXtimepass=\n", {false, true, false}, ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

struct SaveCase {
    const char* name;
    Checks checks;
    const char* seconds;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class OptionsSave : public OptionsWindow, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(OptionsSave, WritesTheOptionsClosesAndReadsThemAgain) {
    const SaveCase& c = GetParam();
    load();
    // Any text other than the idle one will do: it makes sure the "Idle..." checked below was set
    // by this opening and closing, not left over from start-up.
    main->statusLine->setText(QStringLiteral("something else"));
    // A QPointer turns null when its object is destroyed, which lets the test see after the click
    // that the dialog was deleted and not merely hidden.
    QPointer<OptionsDialog> saved;
    auto ran = whileOpen([&](OptionsDialog& w) {
        saved = &w;
        setChecks(w, c.checks);
        w.secondsBox->setText(QString::fromLatin1(c.seconds));
        w.saveButton->click();
        EXPECT_FALSE(w.isVisible());
    });
    main->optionsButton->click();
    ASSERT_TRUE(*ran);

    using namespace settings;
    EXPECT_EQ(setting(Xchk1), FlagText(c.checks.c1));
    EXPECT_EQ(setting(Xchk2), FlagText(c.checks.c2));
    EXPECT_EQ(setting(Xchk3), FlagText(c.checks.c3));
    EXPECT_EQ(setting(Xtimepass), QString::fromLatin1(c.seconds));
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    // The autostart file has to agree with the second check: present for AllOn, absent for AllOff.
    EXPECT_EQ(QFile::exists(autostartEntry()), c.checks.c2);

    EXPECT_TRUE(saved.isNull());  // the window that was shown is gone
    EXPECT_EQ(checksOf(state()), c.checks);
    // The seconds come back as typed, so "ten", "0" and an empty text all survive a Save; it
    // neither corrects nor refuses them.
    EXPECT_EQ(state().passwordSeconds, QString::fromLatin1(c.seconds));
    EXPECT_TRUE(sound.played.isEmpty());  // Sound Effects is off here, and Save gives no cue anyway
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionsSave,
                         ::testing::Values(SaveCase{"AllOn", {true, true, true}, "30"},
                                           SaveCase{"AllOff", {false, false, false}, "5"},
                                           SaveCase{"SecondsEmpty", {true, false, true}, ""},
                                           SaveCase{"SecondsZero", {false, true, false}, "0"},
                                           SaveCase{"SecondsLetters", {false, false, true}, "ten"}),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// Compares the whole file, so key order, the spelling of False and the final line break are all
// fixed. It opens the window through the action instead of the button.
TEST_F(OptionsWindow, SaveOfAnEmptySettingsFileWritesFalseThreeTimesAndEmptySeconds) {
    load();
    whileOpen([](OptionsDialog& w) { w.saveButton->click(); });
    main->optionsAction->trigger();
    EXPECT_EQ(readFile(settingsPath()), QByteArray("[KTVR]\nXchk1=False\nXchk2=False\nXchk3=False\nXtimepass=\n"));
}

// Records what the options window asks of the start-up list, with the value
// of Xchk2 in the settings file at that moment.
class RecordingStartupList : public platform::StartupList {
public:
    void locate() override {
        calls << QStringLiteral("locate");
        if (duringLocate) duringLocate();
    }
    // Reading the flag from the file inside the call shows whether Save had written it yet, which
    // the order of the calls alone could not tell. The call is recorded even when it is refused.
    bool add(const QString& program) override {
        calls << QStringLiteral("add ") + program + QStringLiteral(" with Xchk2=") +
                     settings::ReadSetting(settings::Xchk2);
        return !refuse;
    }
    bool remove(const QString& program) override {
        calls << QStringLiteral("remove ") + program + QStringLiteral(" with Xchk2=") +
                     settings::ReadSetting(settings::Xchk2);
        return !refuse;
    }
    bool refuse = false;
    QStringList calls;
    std::function<void()> duringLocate;
};

// Both calls must see Xchk2=True: adding comes after the flag is set, removing before it is
// cleared. If Save stopped between its two steps, either way would leave the flag True with no
// entry in the list.
TEST_F(OptionsWindow, SaveEntersTheProgramAfterTheFlagAndTakesItOutBeforeIt) {
    RecordingStartupList list;
    platform::setStartupList(&list);
    writeSettings(QStringLiteral("[KTVR]\nXchk2=False\n"));
    load();
    const QString program = folder.filePath(QStringLiteral("ktvr"));

    whileOpen([](OptionsDialog& w) {
        w.startWithSessionBox->setChecked(true);
        w.saveButton->click();
    });
    main->optionsButton->click();
    whileOpen([](OptionsDialog& w) {
        w.startWithSessionBox->setChecked(false);
        w.saveButton->click();
    });
    main->optionsButton->click();
    // One search for each creation: at start-up and after each Save.
    EXPECT_EQ(list.calls, (QStringList{"locate", "add " + program + " with Xchk2=True", "locate",
                                       "remove " + program + " with Xchk2=True", "locate"}));
    EXPECT_EQ(setting(settings::Xchk2), QStringLiteral("False"));
}

// A refused add puts the flag back to False, and a refused remove leaves it True, so the file
// keeps matching the list. Each refusal shows one message.
TEST_F(OptionsWindow, StartUpListThatCannotBeChangedIsToldAndTheFlagSaysWhatItHolds) {
    RecordingStartupList list;
    list.refuse = true;
    platform::setStartupList(&list);
    writeSettings(QStringLiteral("[KTVR]\nXchk2=False\n"));
    load();

    whileOpen([](OptionsDialog& w) {
        w.startWithSessionBox->setChecked(true);
        w.saveButton->click();
    });
    main->optionsButton->click();
    EXPECT_EQ(setting(settings::Xchk2), QStringLiteral("False"));  // not entered after all
    EXPECT_FALSE(state().startWithSession);

    writeSettings(QStringLiteral("[KTVR]\nXchk2=True\n"));
    // The check of state() above left options held with the flag off. Without dropping them, the
    // window would open from those and not from the True just written, and clearing the box would
    // change nothing.
    settings::forgetOptions();
    whileOpen([](OptionsDialog& w) {
        w.startWithSessionBox->setChecked(false);
        w.saveButton->click();
    });
    main->optionsButton->click();
    EXPECT_EQ(setting(settings::Xchk2), QStringLiteral("True"));  // still entered
    EXPECT_EQ(boxes.prompts(),
              (QStringList{QStringLiteral("KTVR could not add itself to the programs that start when you log in."),
                           QStringLiteral("KTVR could not remove itself from the programs that start when you "
                                          "log in.")}));
    EXPECT_EQ(boxes.shown[0].style, 48);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
    // The list is a local of this test, so it is unregistered before it goes out of scope.
    platform::setStartupList(nullptr);
}

// The settings file holds one value a line, so a break kept inside the seconds would split the
// Xtimepass line. It is dropped without a message.
TEST_F(OptionsWindow, SecondsWithAPastedLineBreakAreSavedWithoutIt) {
    load();
    whileOpen([](OptionsDialog& w) {
        w.secondsBox->setText(QStringLiteral("45\n"));
        w.saveButton->click();
    });
    main->optionsButton->click();
    EXPECT_EQ(setting(settings::Xtimepass), QStringLiteral("45"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(OptionsWindow, FailedSettingsWriteIsTold) {
    load();
    // The settings file is looked for in the program folder, and "gone" is never created, so the
    // write fails. The folder changes only after load(), which still needs the real one, and is
    // put back at the end.
    platform::setProgramFolder(folder.filePath(QStringLiteral("gone")));
    whileOpen([](OptionsDialog& w) { w.saveButton->click(); });
    main->optionsButton->click();
    EXPECT_EQ(boxes.prompts(), QStringList{QStringLiteral("KTVR could not save the options to its settings file.")});
    platform::setProgramFolder(folder.path());
}

TEST_F(OptionsWindow, AutostartEntryAppearsAndGoesLeavingOtherEntriesAlone) {
    QDir(config.path()).mkpath(QStringLiteral("autostart"));
    const QString other = config.filePath(QStringLiteral("autostart/other.desktop"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nExec=other\n");
    // Closing flushes the text to disk, so the program and the comparison at the end both see the
    // complete entry.
    f.close();
    load();

    whileOpen([](OptionsDialog& w) {
        w.startWithSessionBox->setChecked(true);
        w.saveButton->click();
    });
    main->optionsButton->click();
    const QByteArray entry = readFile(autostartEntry());
    // The line breaks on both sides of the sought text make it match a whole Exec line, with the
    // program's path in quotes.
    EXPECT_TRUE(entry.contains("\nExec=\"" + QFile::encodeName(folder.filePath("ktvr")) + "\"\n")) << entry.constData();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));

    whileOpen([](OptionsDialog& w) {
        w.startWithSessionBox->setChecked(false);
        w.saveButton->click();
    });
    main->optionsButton->click();
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    EXPECT_EQ(readFile(other), QByteArray("[Desktop Entry]\nType=Application\nExec=other\n"));
}

// The cue is decided by Sound Effects as it stands before the button changes it. Opening is silent
// and so is Select All (0, 0), Deselect All finds the box ticked and plays (1), and the second
// Select All finds it clear again (1).
TEST_F(OptionsWindow, SelectAllAndDeselectAllChangeTheChecksOnlyWithTheCueAsItWas) {
    writeSettings(QStringLiteral("[KTVR]\nXchk1=False\nXchk2=True\nXchk3=False\nXtimepass=9\n"));
    load();
    const QByteArray file = readFile(settingsPath());
    QList<int> sounds;
    whileOpen([&](OptionsDialog& w) {
        sounds << sound.played.size();
        w.selectAllButton->click();  // Sound Effects clear: no cue
        EXPECT_EQ(checksOf(w), (Checks{true, true, true}));
        sounds << sound.played.size();
        w.deselectAllButton->click();  // Sound Effects checked: the cue
        EXPECT_EQ(checksOf(w), (Checks{false, false, false}));
        sounds << sound.played.size();
        EXPECT_EQ(w.secondsBox->text(), QStringLiteral("9"));
        w.selectAllButton->click();
        sounds << sound.played.size();
    });
    main->optionsButton->click();
    EXPECT_EQ(sounds, (QList<int>{0, 0, 1, 1}));
    EXPECT_EQ(readFile(settingsPath()), file);
    EXPECT_EQ(checksOf(state()), (Checks{false, true, false}));  // read again from the file
}

TEST_F(OptionsWindow, SoundCueFollowsUnsavedChangesUntilTheWindowClosesThenTheFileAgain) {
    writeSettings(QStringLiteral("[KTVR]\nXchk3=False\n"));
    load();
    // state() returns a reference to the held options, so this changes what the cue reads without
    // touching the file.
    state().soundEffects = true;  // not saved
    app::SoundCue();
    EXPECT_EQ(sound.played.size(), 1);

    QList<int> sounds;
    whileOpen([&](OptionsDialog& w) {
        EXPECT_TRUE(w.soundEffectsBox->isChecked());  // the unsaved change, shown
        w.soundEffectsBox->setChecked(false);
        app::SoundCue();
        sounds << sound.played.size();
        w.soundEffectsBox->setChecked(true);
        app::SoundCue();
        sounds << sound.played.size();
        w.closeButton->click();
    });
    main->optionsButton->click();  // the cue of the command itself
    // The direct cue made 1 and the opening click makes 2. With the box cleared the next cue adds
    // nothing, so 2 is noted; ticked again, it plays and 3 is noted.
    EXPECT_EQ(sounds, (QList<int>{2, 3}));

    app::SoundCue();  // the file again
    EXPECT_EQ(sound.played.size(), 3);
    EXPECT_FALSE(state().soundEffects);
}

// The search runs while the options are being read. A handler that asks for them at that moment
// must get the values already read from the file; starting another reading would search again from
// inside the search.
TEST_F(OptionsWindow, AHandlerRunningDuringTheSearchSeesTheOptionsReadAndNoSecondSearch) {
    RecordingStartupList list;
    platform::setStartupList(&list);
    writeSettings(QStringLiteral("[KTVR]\nXchk3=True\n"));
    load();
    settings::forgetOptions();  // as a window closed without saving leaves them
    bool soundOnDuringSearch = false;
    int searches = 0;
    list.duringLocate = [&] {
        // Only the first search asks for the options, so a nested search would show up as a wrong
        // count and not as endless recursion.
        if (++searches == 1) soundOnDuringSearch = state().soundEffects;
    };
    state();
    EXPECT_TRUE(soundOnDuringSearch);
    EXPECT_EQ(list.calls.count(QStringLiteral("locate")), 2);  // start-up's reading and this one
    platform::setStartupList(nullptr);
}

struct CloseCase {
    const char* name;
    std::function<void(OptionsDialog&)> close;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class OptionsClose : public OptionsWindow, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(OptionsClose, SetsIdleDropsUnsavedChangesAndGivesNoCue) {
    writeSettings(QStringLiteral("[KTVR]\nXchk2=True\nXchk3=True\nXtimepass=7\n"));
    load();
    const QByteArray file = readFile(settingsPath());
    main->statusLine->setText(QStringLiteral("something else"));
    QPointer<OptionsDialog> shown;
    // Uses whenModal directly because whileOpen presses Close on a window left open, which would
    // hide a way of closing that does not work.
    auto ran = whenModal([&](QWidget* modal) {
        shown = qobject_cast<OptionsDialog*>(modal);
        ASSERT_TRUE(shown);
        shown->startWithSessionBox->setChecked(false);
        shown->secondsBox->setText(QStringLiteral("99"));
        GetParam().close(*shown);
    });
    main->optionsButton->click();
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    // Sound Effects is on in the file, so a cue on closing would make this 2.
    EXPECT_EQ(sound.played.size(), 1);  // the opening command's cue only
    EXPECT_EQ(readFile(settingsPath()), file);
    EXPECT_EQ(checksOf(state()), (Checks{false, true, true}));
    EXPECT_EQ(state().passwordSeconds, QStringLiteral("7"));
}

// Escape is sent to the seconds box, not to the window, so it has to work while the user is typing
// there.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsClose,
    ::testing::Values(CloseCase{"CloseButton", [](OptionsDialog& w) { w.closeButton->click(); }},
                      CloseCase{"CloseBox", [](OptionsDialog& w) { w.close(); }},
                      CloseCase{"Escape", [](OptionsDialog& w) { QTest::keyClick(w.secondsBox, Qt::Key_Escape); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A dialog may pass Enter on to one of its push buttons. Starting with only the second box ticked
// tells them apart: Select All would tick all three, Deselect All would clear it, and Save or
// Close would hide the window.
TEST_F(OptionsWindow, EnterInTheSecondsBoxPressesNoButton) {
    writeSettings(QStringLiteral("[KTVR]\nXchk2=True\n"));
    load();
    bool stillOpen = false;
    whileOpen([&](OptionsDialog& w) {
        QTest::keyClick(w.secondsBox, Qt::Key_Return);
        // Must be noted here, because whileOpen closes the window as soon as this action returns.
        stillOpen = w.isVisible();
        EXPECT_EQ(checksOf(w), (Checks{false, true, false}));
    });
    main->optionsButton->click();
    EXPECT_TRUE(stillOpen);
}

}  // namespace
