// The reports window: the three kinds and their fourth line, Text and Word,
// the file as written (CR LF, the settings file's code page, whole or not at
// all), names that would leave the program's folder, and its commands.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QAction>

#include "LoadedMainFixture.h"
#include "program/MainWindow.h"
#include "services/settings/ProgramFolder.h"
#include "windows/reports/ReportsDialog.h"

using namespace testing_support;

namespace {

// The fixed start of each report that has a kind: title, subtitle and an empty line. Tests add the
// fourth line with its own CR LF and compare the whole file, so a bare LF or a stray byte at the
// end fails them.
const QByteArray kHead = "Kestrovane System Lock\r\nProgram Report\r\n\r\n";

// Gives each test a new reports window, made once the base fixture is up and destroyed before the
// base is taken down. Tests set its controls, click Generate, then look at the bytes on disk, the
// documents handed to the shell and the message boxes shown.
class Reports : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        window = std::make_unique<reports::ReportsDialog>();
    }
    void TearDown() override {
        window.reset();
        AppFixture::TearDown();
    }
    // Reads the bytes as they are, without QIODevice::Text, so CR LF can be checked. A file that
    // cannot be opened gives "<missing>", which keeps it apart from a file that exists and is
    // empty.
    QByteArray file(const QString& name) const {
        QFile f(platform::programFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    std::unique_ptr<reports::ReportsDialog> window;
};

struct KindCase {
    const char* name;
    const char* settings;  // lines of [KTVR]
    // Used directly as an index into the test's array of radio buttons: 1 program errors, 2 power
    // loss, 3 lock statistics.
    int option;            // 0: none selected
    const char* line4;     // nullptr: an empty file
};
class ReportKinds : public Reports, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ReportKinds, WritesTheFourLinesAndOpensTheFile) {
    // fromLatin1 turns each byte of the table into the code point of the same value, so \xe9 is
    // U+00E9 here. The report must hold it as the single byte 0xE9 again.
    writeSettings(QStringLiteral("[KTVR]\n") + QString::fromLatin1(GetParam().settings));
    // The nullptr fills place 0 so that the option needs no offset. It is never dereferenced,
    // since option 0 skips the next line.
    QRadioButton* options[] = {nullptr, window->programErrorsKind, window->powerLossKind, window->lockStatsKind};
    if (GetParam().option) options[GetParam().option]->setChecked(true);
    window->generateButton->click();
    // With no kind the file must still be written, but empty: a file not written would read as
    // "<missing>" and fail. For LockStats the expected bytes are kHead, then "The system has been
    // locked 3 times." and CR LF.
    const QByteArray expected = GetParam().line4 ? kHead + QByteArray(GetParam().line4) + "\r\n" : QByteArray();
    EXPECT_EQ(file(QStringLiteral("report.txt")), expected);
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0].document, platform::programFolder() + QStringLiteral("/report.txt"));
    EXPECT_EQ(shell.opened[0].workingFolder, QStringLiteral("/"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The power loss rows fix how name1 is read: "false" in any case and 0 mean no loss, while another
// word, or no entry at all, counts as a loss. Missing values leave a gap in the sentence, as in
// the two spaces of LockStatsMissing. In the code page row the hex escape \xe9 ends at "t" only
// because "t" is no hex digit; a letter from a to f there would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportKinds,
    ::testing::Values(
        KindCase{"ProgramErrors", "", 1, "No Recorded Errors"},
        KindCase{"LockStats", "Xtimes=3\n", 3, "The system has been locked 3 times."},
        KindCase{"LockStatsMissing", "", 3, "The system has been locked  times."},
        KindCase{"PowerLossFalse", "name1=False\nXdate=1/2/26\n", 2, "No power loss has been recorded."},
        KindCase{"PowerLossFALSE", "name1=FALSE\nXdate=1/2/26\n", 2, "No power loss has been recorded."},
        KindCase{"PowerLossZero", "name1=0\nXdate=1/2/26\n", 2, "No power loss has been recorded."},
        KindCase{"PowerLossTrue", "name1=True\nXdate=1/2/26\n", 2, "The last recorded power loss occurred on 1/2/26"},
        KindCase{"PowerLosstrue", "name1=true\nXdate=1/2/26\n", 2, "The last recorded power loss occurred on 1/2/26"},
        KindCase{"PowerLossOne", "name1=1\nXdate=1/2/26\n", 2, "The last recorded power loss occurred on 1/2/26"},
        KindCase{"PowerLossWord", "name1=maybe\nXdate=x\n", 2, "The last recorded power loss occurred on x"},
        KindCase{"PowerLossMissing", "", 2, "The last recorded power loss occurred on "},
        KindCase{"PowerLossCodePage", "name1=True\nXdate=\xe9t\xe9\n", 2,
                 "The last recorded power loss occurred on \xe9t\xe9"},
        KindCase{"NoKind", "Xtimes=3\n", 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reports, TextAndWordChooseTheExtensionOnly) {
    EXPECT_TRUE(window->textStyle->isChecked());
    EXPECT_FALSE(window->wordStyle->isChecked());
    window->programErrorsKind->setChecked(true);
    window->generateButton->click();
    // click() toggles a checkbox as a user would, so this one turns Word on and the next click on
    // it turns it off.
    window->wordStyle->click();  // Word: Text goes off
    EXPECT_FALSE(window->textStyle->isChecked());
    window->generateButton->click();
    window->wordStyle->click();  // Word off again: both off, still ".doc"
    EXPECT_FALSE(window->textStyle->isChecked() || window->wordStyle->isChecked());
    window->nameEdit->setText(QStringLiteral("second"));
    window->generateButton->click();
    window->textStyle->click();  // Text again: ".txt"
    window->generateButton->click();
    // The order matters: one entry for each Generate. The third is still ".doc" with both boxes
    // off, so the extension follows the last style chosen and not the state of the Text box.
    EXPECT_EQ(shell.documents(), (QStringList{platform::programFile(QStringLiteral("report.txt")),
                                              platform::programFile(QStringLiteral("report.doc")),
                                              platform::programFile(QStringLiteral("second.doc")),
                                              platform::programFile(QStringLiteral("second.txt"))}));
    EXPECT_EQ(file(QStringLiteral("report.doc")), file(QStringLiteral("report.txt")));
    EXPECT_EQ(file(QStringLiteral("report.doc")), kHead + "No Recorded Errors\r\n");
}

TEST_F(Reports, EachReportReplacesTheFileAndTheWindowStaysAsItWas) {
    window->show();
    window->programErrorsKind->setChecked(true);
    window->generateButton->click();
    window->lockStatsKind->setChecked(true);
    window->generateButton->click();
    // No settings were written, so the count is empty and two spaces remain. A report appended to
    // the first one would show kHead twice here.
    EXPECT_EQ(file(QStringLiteral("report.txt")), kHead + "The system has been locked  times.\r\n");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->lockStatsKind->isChecked());
    EXPECT_EQ(window->nameEdit->text(), QStringLiteral("report"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(platform::programFolder()).entryList(QDir::Files), QStringList{QStringLiteral("report.txt")});
}

// An installed copy keeps its settings and reports in the user's own folder:
// the report reads the settings there and is written there, not beside the program.
TEST_F(Reports, WithAUsersFolderTheReportReadsAndWritesThere) {
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    // The window already exists from SetUp, so it has to look the folder up when Generate is
    // clicked and not keep the one it was made with.
    platform::setUserFolder(user.path());
    writeSettings(QStringLiteral("[KTVR]\nXtimes=4\n"));
    window->lockStatsKind->setChecked(true);
    window->generateButton->click();
    // The path is built from the temporary folder itself, not through platform::programFile, so
    // the check does not lean on the lookup it is testing.
    QFile report(QDir(user.path()).filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), kHead + "The system has been locked 4 times.\r\n");
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0].document, report.fileName());
    // Covers the settings as well as the report: neither may have been put in the program's
    // folder.
    EXPECT_TRUE(QDir(platform::programFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Reports, AnEmptyNameGivesAFileCalledByItsExtension) {
    window->nameEdit->clear();
    window->programErrorsKind->setChecked(true);
    window->generateButton->click();
    EXPECT_EQ(file(QStringLiteral(".txt")), kHead + "No Recorded Errors\r\n");
}

TEST_F(Reports, NamesThatLeaveTheFolderWriteAndOpenNothing) {
    const QString outside = QDir(platform::programFolder()).absoluteFilePath(QStringLiteral("../escaped.txt"));
    // A file left by an earlier run would make the exists() check at the end fail.
    QFile::remove(outside);
    // With the extension added, "." and ".." would become "..txt" and "...txt", which are legal
    // file names, so they are refused for the name as typed.
    for (const char* name : {"../escaped", "sub/report", "/tmp/report", ".", ".."}) {
        // The boxes are counted afresh for each name. The opened documents are not cleared, so
        // they must stay empty through the whole loop.
        boxes.shown.clear();
        window->nameEdit->setText(QString::fromLatin1(name));
        window->programErrorsKind->setChecked(true);
        window->generateButton->click();
        EXPECT_TRUE(shell.opened.isEmpty()) << name;
        ASSERT_EQ(boxes.shown.size(), 1) << name;
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
    }
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(QDir(platform::programFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

// Names the window refuses with a box: nothing is written, nothing changed,
// nothing opened. The folder holds the program's help text, a link to a file
// outside it, a link leading nowhere and a folder.
struct RefusedCase {
    // nullptr stands for a name of 300 letters, which the test builds itself.
    const char* name;
    bool word;           // ".doc" rather than ".txt"
    const char* prompt;  // the box's text; %1 the file's name
};
class RefusedNames : public Reports, public ::testing::WithParamInterface<RefusedCase> {};

// Has no %1, so the arg() call in the test returns it unchanged, with a warning from Qt at run
// time.
const char* const kInvalidName =
    "A report name cannot contain \"/\" or be \".\" or \"..\". Please choose another name.";

TEST_P(RefusedNames, AreToldAndWriteAndOpenNothing) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = QDir(outside.path()).filePath(QStringLiteral("target.txt"));
    const QString nowhere = QDir(outside.path()).filePath(QStringLiteral("nowhere.txt"));
    const QDir folder(platform::programFolder());
    // ASSERT_TRUE needs a function returning void, as this lambda does. A failure there leaves the
    // lambda only, with the test marked as failed.
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(folder.filePath(QStringLiteral("help.txt")), "the help text\n");
    put(target, "outside\n");
    ASSERT_TRUE(QFile::link(target, folder.filePath(QStringLiteral("linked.txt"))));
    // The link's target is never created, so a write that followed the link would be seen as a new
    // file at that path.
    ASSERT_TRUE(QFile::link(nowhere, folder.filePath(QStringLiteral("dangling.doc"))));
    ASSERT_TRUE(folder.mkdir(QStringLiteral("sub.txt")));
    // Taken after the setup and before the click. QDir::System is needed for the broken link
    // dangling.doc to be listed, and QDir::Hidden for names that start with a dot.
    const QStringList before = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    const RefusedCase& c = GetParam();
    const QString name = c.name ? QString::fromLatin1(c.name) : QString(300, QLatin1Char('n'));
    window->nameEdit->setText(name);
    // The extension decides what a name collides with: "dangling" meets the link only as
    // dangling.doc.
    if (c.word) window->wordStyle->click();
    window->programErrorsKind->setChecked(true);
    window->generateButton->click();

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
    // The box names the file as typed: for "HELP" it says "HELP.txt", although the file in the
    // folder is help.txt.
    EXPECT_EQ(boxes.shown[0].prompt,
              QString::fromLatin1(c.prompt).arg(name + (c.word ? QStringLiteral(".doc") : QStringLiteral(".txt"))));
    EXPECT_TRUE(shell.opened.isEmpty());
    // This compares names only. The checks after it cover what a list of names would miss: changed
    // contents, a link replaced by a plain file of the same name, and a write through a link.
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(file(QStringLiteral("help.txt")), "the help text\n");
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("linked.txt"))).isSymLink());
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "outside\n");
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("sub.txt"))).isEmpty());
}

const char* const kOwnFile = "\"%1\" is one of KTVR's own files. Please choose another name.";
const char* const kNotAFile =
    "\"%1\" is a link or a folder, which a report does not replace. Please choose another name.";

// "HELP" is there because the program's own names must be refused in any case, even where the file
// system would take HELP.txt as a different file.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedNames,
    ::testing::Values(RefusedCase{"help", false, kOwnFile}, RefusedCase{"HELP", false, kOwnFile},
                      RefusedCase{"linked", false, kNotAFile}, RefusedCase{"dangling", true, kNotAFile},
                      RefusedCase{"sub", false, kNotAFile},
                      RefusedCase{nullptr, false, kInvalidName},  // 300 characters: longer than a file name may be
                      RefusedCase{"../escaped", false, kInvalidName}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the path and the null name
        // get words of their own. The dangling row becomes "danglingWord".
        const std::string n = info.param.name ? info.param.name : "TooLong";
        return n == "../escaped" ? std::string("Separator") : n + (info.param.word ? "Word" : "");
    });

// A name the file system takes is written through no link: a plain file in
// its place is replaced, its mode kept, and nothing is left beside it.
TEST_F(Reports, AReplacedReportKeepsItsModeAndLeavesNoTemporaryFile) {
    const QString path = platform::programFile(QStringLiteral("report.txt"));
    {
        // The inner scope closes the file, and so flushes it, before its mode is set and the
        // report replaces it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older report, longer than the new one will be\r\n");
    }
    // Narrower than a new file usually gets, so a replacement that did not carry the mode over
    // would show up in the group and other bits.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    window->programErrorsKind->setChecked(true);
    window->generateButton->click();
    EXPECT_EQ(file(QStringLiteral("report.txt")), kHead + "No Recorded Errors\r\n");
    // The mask keeps the owner, group and other bits and leaves out Qt's separate User bits
    // (0x0700), which describe the current user's access and would spoil an exact comparison. The
    // result must be 0x4000 | 0x2000.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QDir::Hidden makes a temporary file whose name starts with a dot show up too.
    EXPECT_EQ(QDir(platform::programFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("report.txt")});
    EXPECT_EQ(shell.documents(), QStringList{path});
}

// A folder that cannot be written to (here: one that is gone) is told, and
// no report is handed to the opener.
TEST_F(Reports, AReportThatCannotBeWrittenIsToldAndNotOpened) {
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    // The folder is never created, and the expected error shows that the window does not create it
    // either.
    const QString gone = QDir(user.path()).filePath(QStringLiteral("gone"));
    platform::setUserFolder(gone);
    window->programErrorsKind->setChecked(true);
    window->generateButton->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt,
              QStringLiteral("The report %1/report.txt could not be written (No such file or directory).").arg(gone));
    EXPECT_TRUE(shell.opened.isEmpty());
}

// The main window loaded with Sound Effects on, and a reports window.
class ReportsBesideMain : public LoadedMainFixture {
protected:
    ReportsBesideMain() : LoadedMainFixture(QStringLiteral("[KTVR]\nXtimepass=30\nXchk3=True\n")) {}
    void SetUp() override {
        LoadedMainFixture::SetUp();
        window = std::make_unique<reports::ReportsDialog>();
        // Drops whatever was played while the main window loaded, so the tests count only the cues
        // of their own clicks.
        sound.played.clear();
    }
    void TearDown() override {
        window.reset();
        LoadedMainFixture::TearDown();
    }
    std::unique_ptr<reports::ReportsDialog> window;
};

// The counts add up: none after the two style boxes, one after Generate, two after Close. Generate
// gives its cue although no kind is selected.
TEST_F(ReportsBesideMain, CloseAndGenerateGiveTheCueTheBoxesNever) {
    window->show();
    window->wordStyle->click();
    window->textStyle->click();
    EXPECT_TRUE(sound.played.isEmpty());
    window->generateButton->click();
    EXPECT_EQ(sound.played.size(), 1);
    window->closeButton->click();
    EXPECT_EQ(sound.played.size(), 2);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ReportsBesideMain, OpeningCommandsShowAFreshWindowOverTheMainWindow) {
    const std::function<void()> commands[] = {[&] { main->reportsButton->click(); },
                                              [&] { main->reportsAction->trigger(); },
                                              [&] { main->trayReportsItem->trigger(); }};
    for (const auto& open : commands) {
        bool fresh = false;
        // Has to be set up before open(), because the handler must have run by the time open()
        // returns. It inspects the modal window and closes it.
        auto ran = whenModal([&](QWidget* modal) {
            auto* w = qobject_cast<reports::ReportsDialog*>(modal);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("KTVR - Reports"));
            EXPECT_EQ(w->parentWidget(), main.get());
            fresh = w->textStyle->isChecked() && !w->wordStyle->isChecked() && w->nameEdit->text() == "report" &&
                    !w->programErrorsKind->isChecked() && !w->powerLossKind->isChecked() &&
                    !w->lockStatsKind->isChecked();
            // Leaves a mark for the next round: a window that was kept and shown again would still
            // say "changed" and not count as fresh.
            w->nameEdit->setText(QStringLiteral("changed"));
            w->close();
        });
        open();
        EXPECT_TRUE(*ran);
        EXPECT_TRUE(fresh);
        EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    }
}

// The rule behind the power loss rows: only "false", in any case and with spaces around it, and
// numbers equal to zero are false. Everything else in the table is true, including the empty text
// and "No", which is why a missing name1 reports a loss.
TEST(ReportTruthValue, WordsAndNumbers) {
    const std::pair<const char*, bool> table[] = {{"True", true}, {"tRUE", true}, {"False", false},  {"false", false},
                                                  {"0", false},   {"0.0", false}, {"-1", true},      {"2.5", true},
                                                  {"", true},     {"No", true},   {" False ", false}};
    for (const auto& [text, value] : table)
        EXPECT_EQ(reports::ReportsDialog::TruthValue(QString::fromLatin1(text)), value) << text;
}

}  // namespace
