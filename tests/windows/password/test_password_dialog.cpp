// The password window: the order of Save's checks, what a Save writes and
// refuses, Reset, "?", closing, the three commands that open it, and the new
// password at the next lock.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "LoadedMainFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/lockscreen/LockScreen.h"
#include "windows/options/OptionsDialog.h"
#include "windows/password/PasswordDialog.h"
#include "services/settings/ProfileFile.h"
#include "services/settings/CryptString.h"
#include "services/settings/Options.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

using namespace testing_support;
using password::PasswordDialog;
using settings::StoredPassword;

namespace {

// Tests compare whole prompts in order, so the wording is part of what they check. The order also
// shows how far Save got: kIncorrect alone means it stopped at the old password, and kQuestion
// followed by kNoMatch means the question was answered before the new passwords were compared.
const QString kIncorrect = QStringLiteral("The password entered as 'Old' is incorrect.");
const QString kQuestion = QStringLiteral("Are you sure you want to continue?");
const QString kNoMatch = QStringLiteral("The new passwords do not match. Please try again.");

// The main window loaded over the stored password "tulip".
class PasswordWindow : public LoadedMainFixture {
protected:
    // The window is built on main, so it goes before the base class tears down its own state. A Qt
    // parent that dies first deletes its children, and this pointer would then delete the window a
    // second time.
    void TearDown() override {
        window.reset();
        LoadedMainFixture::TearDown();
    }
    // The window as an opening command shows it, without waiting in it.
    PasswordDialog& open() {
        // show() returns at once, where exec() would hold the test inside the dialog, so the
        // caller can fill boxes and click buttons itself. A second call replaces the earlier
        // window.
        window = std::make_unique<PasswordDialog>(main.get());
        window->show();
        return *window;
    }
    void fill(const QString& old, const QString& fresh, const QString& confirm) {
        window->oldPasswordBox->setText(old);
        window->newPasswordBox->setText(fresh);
        window->confirmBox->setText(confirm);
    }
    QStringList boxTexts() const {
        return {window->oldPasswordBox->text(), window->newPasswordBox->text(), window->confirmBox->text()};
    }
    void soundEffects(bool on) { settings::options().soundEffects = on; }
    // The raw text of the setting, not decoded. Comparing it before and after an action shows
    // whether anything was written, whatever form the value has.
    QString stored() const { return setting(settings::Xcryptpass); }

    // Null until open() runs. fill() and boxTexts() dereference it unchecked, so a test calls
    // open() first.
    std::unique_ptr<PasswordDialog> window;
};

// Save against the stored password "tulip".
struct SaveCase {
    const char* name;
    const char* old;
    const char* fresh;
    const char* confirm;
    // The rows with a wrong old password answer Yes, so their refusal cannot be put down to the
    // answer.
    int answer;  // to the question
    QStringList prompts;
    // Picks the branch of expectations: closed window and new stored value, or open window with
    // the setting and the typed texts untouched.
    bool stores;
};
// GoogleTest finds this through the argument's namespace and prints the row's name in a failure
// instead of a dump of the struct's bytes. The PrintTo overloads below serve the same end.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class PasswordSave : public PasswordWindow, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(PasswordSave, ChecksTheOldPasswordThenAsksThenChecksTheNewOne) {
    const SaveCase& c = GetParam();
    // Read before the window exists, so a change made by opening it would be noticed too.
    const QString before = stored();
    open();
    fill(QString::fromUtf8(c.old), QString::fromUtf8(c.fresh), QString::fromUtf8(c.confirm));
    // Queued before the click, because click() runs the whole Save handler, with its boxes, before
    // it returns. The signal spy has to be in place by then for the same reason.
    boxes.answer(c.answer);
    QSignalSpy saved(window.get(), &PasswordDialog::passwordSaved);
    window->saveButton->click();
    EXPECT_EQ(saved.count(), c.stores ? 1 : 0);

    EXPECT_EQ(boxes.prompts(), c.prompts);
    for (const ShownBox& b : boxes.shown) {
        EXPECT_EQ(b.title, QStringLiteral("KTVR Alert"));
        // Just the question adds 3 to the style, giving 51; the alerts carry plain 48.
        EXPECT_EQ(b.style, b.prompt == kQuestion ? 48 + 3 : 48) << b.prompt.toStdString();
    }
    if (c.stores) {
        EXPECT_FALSE(window->isVisible());
        // A changed value alone could be damaged, so the next two checks read it back: the new
        // password has to match and "tulip" has to have stopped matching.
        EXPECT_NE(stored(), before);
        EXPECT_TRUE(StoredPassword::read().matches(QString::fromUtf8(c.fresh)));
        EXPECT_FALSE(StoredPassword::read().matches(QStringLiteral("tulip")));
    } else {
        // A refused or cancelled Save leaves the window open with the texts as typed, so the user
        // can correct one box without filling in all three again.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(boxTexts(),
                  (QStringList{QString::fromUtf8(c.old), QString::fromUtf8(c.fresh), QString::fromUtf8(c.confirm)}));
    }
}

// The near misses are deliberate: "Tulip" differs from the stored password in one capital, "tulip
// " in a trailing space, and "Rose" from its confirmation in one capital. Two empty new boxes are
// equal to each other and still get kNoMatch. The first row also has an empty new password and a
// confirmation of "x", yet expects kIncorrect alone, which fixes the old password as the first
// check.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordSave,
    ::testing::Values(
        SaveCase{"WrongOldIsToldBeforeTheQuestion", "Tulip", "", "x", platform::AnswerYes, {kIncorrect}, false},
        SaveCase{"OldIsNotTrimmed", "tulip ", "rose", "rose", platform::AnswerYes, {kIncorrect}, false},
        SaveCase{"NoStopsSilently", "tulip", "rose", "rose", platform::AnswerNo, {kQuestion}, false},
        SaveCase{"CancelStopsSilently", "tulip", "rose", "rose", platform::AnswerCancel, {kQuestion}, false},
        SaveCase{"EmptyNewDoesNotMatch", "tulip", "", "", platform::AnswerYes, {kQuestion, kNoMatch}, false},
        SaveCase{
            "EmptyNewWhateverTheConfirmation", "tulip", "", "rose", platform::AnswerYes, {kQuestion, kNoMatch}, false},
        SaveCase{"LetterCaseCounts", "tulip", "Rose", "rose", platform::AnswerYes, {kQuestion, kNoMatch}, false},
        SaveCase{
            "MatchingNewIsStoredAndTheWindowCloses", "tulip", "rose", "rose", platform::AnswerYes, {kQuestion}, true},
        SaveCase{"AnyCharacterOfTheDesktop",
                 "tulip",
                 "gr\u00fc\u00dfe \u20ac",
                 "gr\u00fc\u00dfe \u20ac",
                 platform::AnswerYes,
                 {kQuestion},
                 true}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// Stored values other than a hash: none, the legacy encoding, and one that
// cannot be read, which counts as the empty password.
struct StoredCase {
    const char* name;
    // Null and empty are different cases: QString() leaves the key out of the file, while
    // QStringLiteral("") is not null and writes the key with an empty value.
    QString stored;  // null: no Xcryptpass at all
    const char* old;
    QStringList prompts;  // before the question; the question comes when the old password fits
    // Selects the last expected prompt, kQuestion when the old password is accepted and kIncorrect
    // when it is not.
    bool oldFits;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class PasswordStoredForms : public PasswordWindow, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(PasswordStoredForms, OldPasswordIsComparedWithWhatIsStored) {
    const StoredCase& c = GetParam();
    // isNull() and not isEmpty(), or the row for an empty value would take this path and repeat
    // the row for a missing one.
    if (c.stored.isNull()) writeSettings(QStringLiteral("[KTVR]\n"));
    else settings::WriteSetting(settings::Xcryptpass, c.stored);
    open();
    fill(QString::fromUtf8(c.old), QStringLiteral("rose"), QStringLiteral("rose"));
    // No answer is queued here, yet the rows whose old password fits go on to store "rose". The
    // test therefore relies on the boxes' unqueued answer letting Save proceed.
    window->saveButton->click();
    QStringList expected = c.prompts;
    // The prompt about an unreadable value precedes the verdict on the old password. With
    // kBadLegacy stored and "abc" typed, the list becomes kSetAgain, kIncorrect.
    expected << (c.oldFits ? kQuestion : kIncorrect);
    EXPECT_EQ(boxes.prompts(), expected);
    if (c.oldFits) {
        // Whatever it was, the stored value is now a hash of the new password.
        EXPECT_TRUE(stored().startsWith(QStringLiteral("$argon2")));
        EXPECT_TRUE(StoredPassword::read().matches(QStringLiteral("rose")));
    }
}

// An old-style value that decodes to a control character: no one can type it.
const QString kBadLegacy = QStringLiteral("Aabc");
const QString kSetAgain =
    QStringLiteral("The stored password cannot be read. To set a new one, leave the old password empty.");

// The legacy rows build their stored value with CryptString while the test runs, and "Marigold"
// against "marigold" shows that letter case counts for that encoding as well. A missing, an empty
// and an unreadable value all accept an empty old password and refuse other text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordStoredForms,
    ::testing::Values(
        StoredCase{"NoneTakesAnEmptyOld", QString(), "", {}, true},
        StoredCase{"NoneRefusesAnyOtherOld", QString(), "tulip", {}, false},
        StoredCase{"EmptyValueTakesAnEmptyOld", QStringLiteral(""), "", {}, true},
        StoredCase{
            "LegacyTakesItsPassword", settings::CryptString(QStringLiteral("marigold"), true), "marigold", {}, true},
        StoredCase{
            "LegacyRefusesAnother", settings::CryptString(QStringLiteral("marigold"), true), "Marigold", {}, false},
        StoredCase{"UnreadableIsToldThenTakesAnEmptyOld", kBadLegacy, "", {kSetAgain}, true},
        StoredCase{"UnreadableRefusesAnyOtherOld", kBadLegacy, "abc", {kSetAgain}, false}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST_F(PasswordWindow, SaveGivesTheCueOnceAfterReadingTheStoredValueAndBeforeItsChecks) {
    settings::WriteSetting(settings::Xcryptpass, kBadLegacy);
    soundEffects(true);
    QList<int> soundsAtBox;
    // Runs while a box is being answered and notes how many sounds have played by then, which
    // places the cue between two boxes. Its answer of No ends Save at the question, so nothing is
    // stored.
    auto note = [&](const ShownBox&) {
        soundsAtBox << sound.played.size();
        return platform::AnswerNo;
    };
    boxes.answer(note);  // the damaged value
    boxes.answer(note);  // the question
    open();
    // The boxes are left empty on purpose: an empty old password fits an unreadable value, so Save
    // gets as far as the question.
    window->saveButton->click();
    ASSERT_EQ(boxes.prompts(), (QStringList{kSetAgain, kQuestion}));
    // No sound at the box about the damaged value, one by the time of the question. The total of 1
    // below rules out a second cue afterwards.
    EXPECT_EQ(soundsAtBox, (QList<int>{0, 1}));
    EXPECT_EQ(sound.played.size(), 1);
}

TEST_F(PasswordWindow, NoHandlerPlaysASoundWithSoundEffectsOff) {
    soundEffects(false);
    open();
    fill(QStringLiteral("tulip"), QStringLiteral("rose"), QStringLiteral("rose"));
    // Close comes last because it hides the window. Reset has emptied the boxes before Save is
    // clicked, so Save is refused at the old password; its cue belongs before the checks, so this
    // shortened run would still reveal it.
    window->helpButton->click();
    window->resetButton->click();
    window->saveButton->click();
    window->closeButton->click();
    EXPECT_TRUE(sound.played.isEmpty());
}

// What cannot be stored is refused after the checks, before anything is
// written; a write that fails is told. The window stays open either way.
struct RefusalCase {
    const char* name;
    QString fresh;
    // Makes the test install WritesFail, so a password that could be stored meets a failing write.
    bool writesFail;
    QString message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PasswordRefusal : public PasswordWindow, public ::testing::WithParamInterface<RefusalCase> {};

// Reads the settings file as it is and refuses every write.
class WritesFail : public platform::IniFileProfile {
public:
    // Reports failure without touching the file. Reading is inherited unchanged, so the stored
    // password can still be checked while this profile is installed.
    bool writeString(const QString&, const QString&, const QString&, const QString&) override { return false; }
};

TEST_P(PasswordRefusal, IsToldAndLeavesTheOldPasswordInPlace) {
    const RefusalCase& c = GetParam();
    WritesFail failing;
    // The profile is a bare pointer to a local object, and it is taken back right after the click.
    // An ASSERT placed between the two would return early and leave the pointer behind after the
    // object is gone.
    if (c.writesFail) platform::setProfile(&failing);
    const QString before = stored();
    open();
    fill(QStringLiteral("tulip"), c.fresh, c.fresh);
    QSignalSpy saved(window.get(), &PasswordDialog::passwordSaved);
    window->saveButton->click();
    platform::setProfile(nullptr);
    EXPECT_EQ(saved.count(), 0);

    // The question comes first in every row: the old password was right and both new boxes hold
    // the same text, so the refusal is a step after the comparison.
    EXPECT_EQ(boxes.prompts(), (QStringList{kQuestion, c.message}));
    EXPECT_EQ(boxes.shown.last().style, 48);
    EXPECT_EQ(boxes.shown.last().title, QStringLiteral("KTVR Alert"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("tulip"), c.fresh, c.fresh}));
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(StoredPassword::read().matches(QStringLiteral("tulip")));
}

// 255 characters is one more than the limit; the test after this table covers 254, the longest
// accepted. The failing write uses the ordinary "rose", so its message can come from nothing but
// the write.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordRefusal,
    ::testing::Values(
        RefusalCase{"LongerThan254", QString(255, QLatin1Char('a')), false,
                    QStringLiteral("The new password is too long. Please use no more than 254 characters.")},
        RefusalCase{"ControlCharacter", QStringLiteral("tab\there"), false,
                    QStringLiteral("The new password contains a character that KTVR cannot store. Please try again.")},
        RefusalCase{"WriteFails", QStringLiteral("rose"), true,
                    QStringLiteral("KTVR could not save the new password, so the old password is still in use. "
                                   "Please try again.")}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(PasswordWindow, APasswordOf254CharactersIsStored) {
    const QString longest(254, QLatin1Char('z'));
    open();
    // Matching the full 254 characters below also shows that the password was not cut short on its
    // way to the file.
    fill(QStringLiteral("tulip"), longest, longest);
    window->saveButton->click();
    EXPECT_EQ(boxes.prompts(), QStringList{kQuestion});
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(StoredPassword::read().matches(longest));
}

TEST_F(PasswordWindow, ResetEmptiesTheBoxesOnlyWithTheCue) {
    soundEffects(true);
    const QString before = stored();
    open();
    // None of the three texts is the stored password, so the test also shows that Reset asks for
    // no valid input and checks nothing.
    fill(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    window->resetButton->click();
    EXPECT_EQ(boxTexts(), (QStringList{"", "", ""}));
    EXPECT_EQ(sound.played.size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The stored password here is "tulip" while the prompt names 'marigold', so the text is fixed and
// not taken from the settings. Unlike Save, Reset and Close, "?" stays silent even with sound
// effects on.
TEST_F(PasswordWindow, HelpNamesTheInstalledPasswordAndChangesNothing) {
    soundEffects(true);
    const QString before = stored();
    open();
    fill(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    window->helpButton->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt,
              QStringLiteral("If you have just installed KTVR, enter 'marigold' as the old password."));
    EXPECT_EQ(boxes.shown[0].style, 48);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
    EXPECT_TRUE(sound.played.isEmpty());
    EXPECT_EQ(boxTexts(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(stored(), before);
}

struct CloseCase {
    const char* name;
    std::function<void(PasswordDialog&)> close;
    // Cues expected with sound effects on. The cue belongs to the Close button, not to closing as
    // such, so the other two ways expect 0.
    int sounds;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class PasswordClose : public PasswordWindow, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PasswordClose, ClosesWithoutStoringAnything) {
    soundEffects(true);
    const QString before = stored();
    open();
    // This input would pass all of Save's checks, so a closing path that ran Save by mistake would
    // show the question and fail the test.
    fill(QStringLiteral("tulip"), QStringLiteral("rose"), QStringLiteral("rose"));
    GetParam().close(*window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(sound.played.size(), GetParam().sounds);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(stored(), before);
}

// Escape is sent to a text box, not to the window, because that is where the focus is in use; the
// box passes the key on and the dialog closes itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordClose,
    ::testing::Values(CloseCase{"CloseButtonGivesTheCue", [](PasswordDialog& w) { w.closeButton->click(); }, 1},
                      CloseCase{"CloseBoxIsSilent", [](PasswordDialog& w) { w.close(); }, 0},
                      CloseCase{"EscapeIsSilent",
                                [](PasswordDialog& w) { QTest::keyClick(w.newPasswordBox, Qt::Key_Escape); }, 0}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A Qt dialog normally lets Enter press a default or auto-default button. With valid input in the
// boxes, Save or "?" would show a box and Close would hide the window, so the two checks would
// catch any of these.
TEST_F(PasswordWindow, EnterInABoxPressesNoButton) {
    open();
    fill(QStringLiteral("tulip"), QStringLiteral("rose"), QStringLiteral("rose"));
    QTest::keyClick(window->confirmBox, Qt::Key_Return);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(window->isVisible());
}

// The opening commands of the main window.
struct OpenCase {
    const char* name;
    std::function<void(app::MainWindow&)> open;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class PasswordOpening : public PasswordWindow, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(PasswordOpening, GivesTheCueThenShowsAnEmptyWindowModally) {
    soundEffects(true);
    main->statusLine->setText(QStringLiteral("Idle..."));
    // A value no count can have, so a callback that never recorded anything cannot pass for one
    // that heard no sound.
    int soundsBefore = -1;
    QList<QWidget*> focusOrder, expectedOrder;
    // Registered before the command runs, because the command does not return until the modal
    // window has closed. The ASSERT inside leaves just the lambda, so the results are checked
    // again afterwards.
    auto ran = whenModal([&](QWidget* modal) {
        auto* w = qobject_cast<PasswordDialog*>(modal);
        ASSERT_NE(w, nullptr);
        // Counted while the window is up: a 1 here means that the cue played before the window
        // appeared, not after it closed.
        soundsBefore = sound.played.size();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("KTVR - Password"));
        EXPECT_EQ(w->parentWidget(), main.get());
        EXPECT_TRUE(w->isModal());
        EXPECT_EQ(w->focusWidget(), w->oldPasswordBox);
        EXPECT_TRUE(w->oldPasswordBox->text().isEmpty() && w->newPasswordBox->text().isEmpty() &&
                    w->confirmBox->text().isEmpty());
        // Qt's focus chain is a ring that also holds widgets Tab skips, hence the policy test.
        // Eight stops are gathered for seven controls, so the last has to be the old password box
        // again, which proves that the ring closes.
        for (QWidget* at = w->oldPasswordBox; focusOrder.size() < 8; at = at->nextInFocusChain())
            if (at->focusPolicy() & Qt::TabFocus) focusOrder << at;
        expectedOrder = {w->oldPasswordBox, w->newPasswordBox, w->confirmBox, w->saveButton,
                         w->resetButton,    w->closeButton,    w->helpButton, w->oldPasswordBox};
        w->oldPasswordBox->setText(QStringLiteral("abc"));
        // displayText() is what the box shows and text() what it holds, so "abc" has to appear as
        // three asterisks.
        EXPECT_EQ(w->oldPasswordBox->displayText(), QStringLiteral("***"));
        // Without this the opening command would stay in its modal loop and the test would never
        // go on.
        w->close();
    });
    GetParam().open(*main);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(soundsBefore, 1);
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    EXPECT_EQ(focusOrder, expectedOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordOpening,
    ::testing::Values(OpenCase{"PasswordButton", [](app::MainWindow& f) { f.passwordButton->click(); }},
                      OpenCase{"CommandsMenu", [](app::MainWindow& f) { f.passwordAction->trigger(); }},
                      OpenCase{"TrayPopup", [](app::MainWindow& f) { f.trayPasswordItem->trigger(); }}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(PasswordWindow, NewPasswordUnlocksTheNextLockAndIsTheOldOneNextTime) {
    // Nothing closes this window explicitly: the successful Save does, and that is what lets the
    // click on passwordButton return.
    auto changed = whenModal([](QWidget* modal) {
        auto* w = qobject_cast<PasswordDialog*>(modal);
        ASSERT_NE(w, nullptr);
        w->oldPasswordBox->setText(QStringLiteral("tulip"));
        w->newPasswordBox->setText(QStringLiteral("rose"));
        w->confirmBox->setText(QStringLiteral("rose"));
        w->saveButton->click();
    });
    main->passwordButton->click();
    ASSERT_TRUE(*changed);

    lock::LockScreen screen(main.get());
    ASSERT_TRUE(screen.start());
    screen.show();
    QApplication::setActiveWindow(&screen);
    // Time passes for the lock screen through the test's clock, so the waits around the typing are
    // steps of that clock and not real delays.
    clock.advance(10);
    pressEnter(screen);
    clock.advance(1000);
    typeText(screen, QStringLiteral("rose"));
    clock.advance(1000);
    EXPECT_FALSE(screen.isLocked);
    screen.activateButton->click();

    // The first Save left its prompts in the list. Clearing them makes the last comparison cover
    // the second Save alone.
    boxes.shown.clear();
    open();
    fill(QStringLiteral("rose"), QStringLiteral("lily"), QStringLiteral("lily"));
    // Reaching the question already proves that "rose" is accepted as the old password, so No ends
    // the test without storing "lily".
    boxes.answer(platform::AnswerNo);
    window->saveButton->click();
    EXPECT_EQ(boxes.prompts(), QStringList{kQuestion});
}

}  // namespace
