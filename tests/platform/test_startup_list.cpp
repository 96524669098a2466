// The start-up lists on temporary folders: the autostart desktop entry, the
// load list of win.ini, and FindFile's walk that finds win.ini.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "platform/FindFile.h"
#include "platform/ProfileFile.h"
#include "platform/StartupList.h"
#include "platform/WinIniStartupList.h"

using namespace platform;

namespace {

// An unreadable or missing file gives an empty array, the same as an empty file, so a comparison
// proves something only against expected bytes that are not empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the missing parent folders first, since QFile::open creates a file but no folder. An
// existing file is cut to nothing before the write. The ASSERT leaves only this helper: the test
// that called it runs on with its failure recorded.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A folder tree: names ending in "/" are folders, the others small files.
class Tree : public ::testing::Test {
protected:
    // The callback counts into this fixture through the captured pointer, so it must not stay
    // installed once the fixture is gone; TearDown takes it out.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setDoEvents([this] { ++yields; });
    }
    // Both hooks outlive a single test. The callback points into this fixture and the listing may
    // be a local object of the test body, already destroyed here. Clearing them also gives the
    // next test the real disk again.
    void TearDown() override {
        setDoEvents({});
        setDirectoryListing(nullptr);
    }
    void make(const QStringList& paths) {
        for (const QString& p : paths) {
            if (p.endsWith(QLatin1Char('/')))
                ASSERT_TRUE(QDir(dir.path()).mkpath(p));
            else
                writeFile(dir.filePath(p), "x");
        }
    }
    // The top folder with the separator FindFile ends its folders with.
    QString top() const { return dir.path() + QLatin1Char('/'); }
    // The folders of the top folder in listing order.
    QStringList listedFolders() {
        QStringList out;
        // The listing keeps its place itself: first() starts a walk and next() takes no folder, so
        // only one walk can be under way. An empty name ends it. vbDirectory adds folders to the
        // files and does not leave files out, so this returns folders alone only for trees made
        // without files at the top.
        for (QString e = directoryListing().first(top(), vbDirectory); !e.isEmpty(); e = directoryListing().next())
            if (e != QLatin1String(".") && e != QLatin1String("..")) out << e;
        return out;
    }

    QTemporaryDir dir;
    int yields = 0;
};

struct FindCase {
    const char* name;
    QStringList tree;
    const char* start;  // below the top folder
    const char* file;
    // An empty string is a result too: the file lies in the top folder itself. Only nullptr
    // expects an empty answer from FindFile.
    const char* found;  // folder below the top, or nullptr for nothing found
};
// GoogleTest finds this by the type of its argument and uses it in failure messages, which would
// otherwise show the raw bytes of the struct.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindFileWalk : public Tree, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindFileWalk, FindsTheFolderThatHoldsTheFile) {
    const FindCase& c = GetParam();
    make(c.tree);
    // The start folder is passed just as the case gives it, so "a" arrives without a closing
    // separator. For the tree "a/b/win.ini" the answer must still be the top folder plus "a/b/",
    // with a separator after each part.
    const QString found = FindFile(top() + QLatin1String(c.start), QString::fromLatin1(c.file));
    EXPECT_EQ(found, c.found ? top() + QLatin1String(c.found) : QString());
}

// The last argument turns each case's name into the end of the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindFileWalk,
    ::testing::Values(
        FindCase{"AtTheTop", {"win.ini", "a/win.ini"}, "", "win.ini", ""},
        FindCase{"Deep", {"a/x.txt", "b/c/d/win.ini", "e/"}, "", "win.ini", "b/c/d/"},
        FindCase{"NotFound", {"a/x.txt", "b/c/", "win.ini.bak"}, "", "win.ini", nullptr},
        FindCase{"HiddenFoldersAreNotSearched", {".config/win.ini", ".a/b/win.ini", "c/"}, "", "win.ini", nullptr},
        FindCase{"AFolderOfThatNameIsNoFile", {"win.ini/", "sub/win.ini"}, "", "win.ini", "sub/"},
        FindCase{"StartFolderGetsItsSeparator", {"a/b/win.ini"}, "a", "win.ini", "a/b/"},
        FindCase{"EmptyNameFindsNothing", {"a/x"}, "", "", nullptr},
        FindCase{"MissingStartFolderFindsNothing", {"a/win.ini"}, "nowhere", "win.ini", nullptr}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST_F(Tree, FileInTheStartFolderIsFoundBeforeAnyEntryIsLookedAt) {
    make({"a/b/", "c/", "win.ini"});
    EXPECT_EQ(FindFile(top(), QStringLiteral("win.ini")), top());
    // No yield means that the file was tested for directly, before the folder's listing was
    // walked.
    EXPECT_EQ(yields, 0);
}

TEST_F(Tree, YieldsToTheEventLoopForEveryEntryItLooksAt) {
    make({"a/", "b/", "f1", "f2"});
    EXPECT_EQ(FindFile(top(), QStringLiteral("win.ini")), QString());
    // The top's ".", "..", a, b, f1 and f2, then "." and ".." in each of a and b.
    EXPECT_EQ(yields, 10);
}

TEST_F(Tree, ContinuesWithTheNextFolderAfterSearchingOne) {
    make({"a/inner/deeper/", "b/inner/", "c/inner/", "d/inner/"});
    const QStringList order = listedFolders();
    // Stops here if the listing came back short, because last() on an empty list is not allowed.
    ASSERT_EQ(order.size(), 4);
    // In the last folder listed, so every other one was searched first.
    make({order.last() + "/inner/win.ini"});
    EXPECT_EQ(FindFile(top(), QStringLiteral("win.ini")), top() + order.last() + "/inner/");
}

// The order comes from the listing and not from the names, as a disk promises no sorting. A walk
// by levels would meet the third folder's file first and answer order[2]; going down fully before
// moving on gives order[1] and its inner folder.
TEST_F(Tree, TakesTheFirstFolderOfADepthFirstWalk) {
    make({"a/inner/", "b/inner/", "c/inner/"});
    const QStringList order = listedFolders();
    ASSERT_EQ(order.size(), 3);
    // Deep in the second folder listed, and directly in the third.
    make({order[1] + "/inner/win.ini", order[2] + "/win.ini"});
    EXPECT_EQ(FindFile(top(), QStringLiteral("win.ini")), top() + order[1] + "/inner/");
}

// The disk, except that every attribute query fails.
class FailingAttributes : public DiskListing {
public:
    // Only this query is replaced. Names still come from the disk, so a search gets as far as its
    // first entry before it fails.
    int attributes(const QString& path) override { throw FileSystemError("no access to " + path.toStdString()); }
};

TEST_F(Tree, AFailureAnywhereEndsTheWholeSearch) {
    make({"a/b/", "c/"});
    FailingAttributes failing;
    setDirectoryListing(&failing);
    // The exception passes out of FindFile; the entry that failed is not skipped in favour of its
    // neighbours.
    EXPECT_THROW(FindFile(top(), QStringLiteral("win.ini")), FileSystemError);
}

TEST_F(Tree, ListingGivesFilesAndFoldersButNoHiddenEntriesOrLinks) {
    make({"file.txt", "noext", "folder/", ".hidden", ".hiddenfolder/"});
    ASSERT_TRUE(QFile::link(dir.filePath("folder"), dir.filePath("link")));
    DirectoryListing& listing = directoryListing();
    // Collects into a set, so the checks don't depend on the order in which the disk gives its
    // entries.
    auto all = [&](const QString& pattern, int attributes) {
        QSet<QString> names;
        for (QString e = listing.first(pattern, attributes); !e.isEmpty(); e = listing.next()) names << e;
        return names;
    };
    EXPECT_EQ(all(top() + "*.*", vbDirectory), (QSet<QString>{".", "..", "file.txt", "noext", "folder"}));
    // A folder path ending in its separator lists the same as with "*.*", and that pattern also
    // matches "noext", a name without a dot.
    EXPECT_EQ(all(top(), vbDirectory), (QSet<QString>{".", "..", "file.txt", "noext", "folder"}));
    EXPECT_EQ(all(top() + "*.*", vbNormal), (QSet<QString>{"file.txt", "noext"}));
    // Listing a missing folder is no error and gives no names, whereas asking for the attributes
    // of a missing path throws.
    EXPECT_EQ(all(top() + "missing/*.*", vbDirectory), QSet<QString>{});

    EXPECT_TRUE(listing.attributes(top() + "folder") & vbDirectory);
    EXPECT_FALSE(listing.attributes(top() + "file.txt") & vbDirectory);
    EXPECT_THROW(listing.attributes(top() + "missing"), FileSystemError);
}

TEST_F(Tree, FileExistsOnlyForAFileThatOpens) {
    make({"file.txt", "folder/"});
    EXPECT_TRUE(FileExists(top() + "file.txt"));
    EXPECT_FALSE(FileExists(top() + "missing.txt"));
    EXPECT_FALSE(FileExists(top() + "folder"));
    EXPECT_FALSE(FileExists(QString()));
}

// The load list of win.ini.
const QString P = QStringLiteral("C:\\KTVR\\ktvr.exe");

struct LoadCase {
    QString before;
    QString with;     // after adding P
    QString without;  // after taking P out
};

class LoadList : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadList, AddsAndRemovesOnlyTheProgram) {
    // Adding puts the program at the end after one blank, or changes nothing if it is already
    // listed. Removing takes out every occurrence with its blank: P, "a.exe", P becomes "a.exe".
    // Blanks between other programs stay, as the double one in "a.exe  b.exe" shows.
    EXPECT_EQ(LoadListWith(GetParam().before, P), GetParam().with);
    EXPECT_EQ(LoadListWithout(GetParam().before, P), GetParam().without);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadList,
    ::testing::Values(LoadCase{"", P, ""}, LoadCase{P, P, ""},
                      LoadCase{"a.exe", "a.exe " + P, "a.exe"},
                      LoadCase{"a.exe  b.exe", "a.exe  b.exe " + P, "a.exe  b.exe"},
                      LoadCase{"a.exe " + P + " b.exe", "a.exe " + P + " b.exe", "a.exe b.exe"},
                      LoadCase{P + " a.exe", P + " a.exe", "a.exe"},
                      LoadCase{"a.exe " + P, "a.exe " + P, "a.exe"},
                      LoadCase{P + " a.exe " + P, P + " a.exe " + P, "a.exe"},
                      // Windows file names match in any letter case.
                      LoadCase{"a.exe c:\\ktvr\\KTVR.EXE", "a.exe c:\\ktvr\\KTVR.EXE", "a.exe"},
                      // Names that only contain ours are other programs.
                      LoadCase{P + ".bak", P + ".bak " + P, P + ".bak"},
                      LoadCase{"D:" + P, "D:" + P + " " + P, "D:" + P}));

// Blanks separate the entries but may also stand inside a name, so the list can't simply be split.
// Here that would give four pieces, none of them the program; the whole name has to be matched,
// with a blank or the end of the list on each side.
TEST(LoadListBlanks, AProgramNameWithBlanksIsOneEntry) {
    const QString spaced = QStringLiteral("C:\\Program Files\\KTVR\\ktvr.exe");
    EXPECT_EQ(LoadListWithout("a.exe " + spaced + " b.exe", spaced), QStringLiteral("a.exe b.exe"));
    EXPECT_EQ(LoadListWith("a.exe " + spaced, spaced), "a.exe " + spaced);
}

class WinIni : public Tree {
protected:
    QString winIni() const { return dir.filePath(QStringLiteral("Windows/win.ini")); }
    QString load() { return profile().getString("windows", "load", QString(), 32768, winIni()); }
};

TEST_F(WinIni, EditsTheLoadKeyOfTheWinIniFoundAndNothingElse) {
    make({"Program Files/app/", "Windows/System/"});
    writeFile(winIni(), "[windows]\r\nload=a.exe\r\nrun=b.exe\r\n\r\n[fonts]\r\nx=y\r\n");
    WinIniStartupList list(top());
    // The search happens here. Until it has worked once, WinIniPath is empty and add() fails.
    list.locate();
    EXPECT_EQ(list.WinIniPath, top() + "Windows/win.ini");

    EXPECT_TRUE(list.add(P));
    // The whole file is compared, so the line ends, the blank line and the other section must
    // survive the edit byte for byte.
    EXPECT_EQ(readFile(winIni()), "[windows]\r\nload=a.exe " + P.toLatin1() + "\r\nrun=b.exe\r\n\r\n[fonts]\r\nx=y\r\n");
    EXPECT_TRUE(list.remove(P));
    EXPECT_EQ(readFile(winIni()), QByteArray("[windows]\r\nload=a.exe\r\nrun=b.exe\r\n\r\n[fonts]\r\nx=y\r\n"));
}

// Taking out the last program leaves "load=" with no value; the key itself is not deleted. Adding
// to the empty list puts no blank in front.
TEST_F(WinIni, ListThatNamedOnlyUsKeepsItsKeyEmpty) {
    writeFile(winIni(), "[windows]\nload=\n");
    WinIniStartupList list(top());
    list.locate();
    EXPECT_TRUE(list.add(P));
    EXPECT_EQ(load(), P);
    EXPECT_TRUE(list.remove(P));
    EXPECT_EQ(readFile(winIni()), QByteArray("[windows]\nload=\n"));
}

TEST_F(WinIni, LongListsKeepEveryOtherProgram) {
    QString others;
    for (int i = 0; i < 40; ++i) others += QStringLiteral("C:\\app%1.exe ").arg(i);
    others = others.trimmed();
    // The list is 509 characters: ten entries of 12 and thirty of 13, less the last blank. The
    // check keeps the test meaningful if the names or their number change.
    ASSERT_GT(others.size(), 254);
    writeFile(winIni(), "[windows]\nload=" + others.toLatin1() + "\n");
    WinIniStartupList list(top());
    list.locate();
    EXPECT_TRUE(list.add(P));
    EXPECT_EQ(load(), others + " " + P);
    EXPECT_TRUE(list.remove(P));
    EXPECT_EQ(load(), others);
}

// Three outcomes of locate() are told apart: a search that fails leaves WinIniPath as it was, one
// that finishes without a find sets the bare name, and a find sets the full path. The failure does
// not reach the caller as an exception.
TEST_F(WinIni, NothingFoundMeansTheBareNameAndAFailedSearchKeepsTheLastOne) {
    make({"a/b/"});
    WinIniStartupList list(top());
    FailingAttributes failing;
    setDirectoryListing(&failing);
    list.locate();
    EXPECT_EQ(list.WinIniPath, QString());  // no search has worked yet
    EXPECT_FALSE(list.add(P));

    setDirectoryListing(nullptr);
    list.locate();
    EXPECT_EQ(list.WinIniPath, QStringLiteral("win.ini"));

    writeFile(winIni(), "[windows]\n");
    list.locate();
    EXPECT_EQ(list.WinIniPath, top() + "Windows/win.ini");
    setDirectoryListing(&failing);
    list.locate();
    EXPECT_EQ(list.WinIniPath, top() + "Windows/win.ini");
}

// The autostart folder of the desktop.
class Autostart : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(config.isValid()); }
    QString entry() const { return config.filePath(QStringLiteral("autostart/ktvr.desktop")); }
    QTemporaryDir config;
};

TEST_F(Autostart, AddWritesADesktopEntryThatStartsTheProgram) {
    XdgAutostart list(config.path());
    EXPECT_EQ(list.entryPath(), entry());
    ASSERT_TRUE(list.add(QStringLiteral("/opt/ktvr/ktvr")));
    EXPECT_EQ(readFile(entry()), QByteArray("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=KTVR\n"
                                            "Comment=Kestrovane System Lock\n"
                                            "Exec=\"/opt/ktvr/ktvr\"\n"
                                            "TryExec=/opt/ktvr/ktvr\n"
                                            "Terminal=false\n"));
    // The entry has one fixed file name, so a second add writes over the first and leaves no
    // second entry.
    ASSERT_TRUE(list.add(QStringLiteral("/usr/local/bin/ktvr")));  // replaces it
    EXPECT_TRUE(readFile(entry()).contains("\nExec=\"/usr/local/bin/ktvr\"\n"));
}

struct ExecCase {
    const char* path;
    const char* exec;     // the Exec line's value as written
    const char* tryExec;  // the TryExec line's value as written
};

class AutostartQuoting : public Autostart, public ::testing::WithParamInterface<ExecCase> {};

// Exec is escaped twice. Quoting puts a backslash before a quote, backtick, dollar sign or
// backslash, then the rules for string values double every backslash: one backslash becomes two,
// then four. A percent sign is doubled as well. TryExec is a plain string and gets only the second
// step, so its backslash becomes two.
TEST_P(AutostartQuoting, ExecQuotesTheProgramAsDesktopEntriesWantIt) {
    const QByteArray text = XdgAutostart::desktopEntry(QString::fromUtf8(GetParam().path));
    // The line break in front ties the match to the start of a line; without it "Exec=" would also
    // be found inside "TryExec=".
    EXPECT_TRUE(text.contains("\nExec=" + QByteArray(GetParam().exec) + "\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nTryExec=" + QByteArray(GetParam().tryExec) + "\n")) << text.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutostartQuoting,
    ::testing::Values(ExecCase{"/opt/my apps/ktvr", R"("/opt/my apps/ktvr")", "/opt/my apps/ktvr"},
                      ExecCase{R"(/opt/a"b/ktvr)", R"("/opt/a\\"b/ktvr")", R"(/opt/a"b/ktvr)"},
                      ExecCase{"/opt/$HOME/ktvr", R"("/opt/\\$HOME/ktvr")", "/opt/$HOME/ktvr"},
                      ExecCase{"/opt/`x`/ktvr", R"("/opt/\\`x\\`/ktvr")", "/opt/`x`/ktvr"},
                      ExecCase{R"(/opt/back\slash/ktvr)", R"("/opt/back\\\\slash/ktvr")", R"(/opt/back\\slash/ktvr)"},
                      ExecCase{"/opt/100%/ktvr", R"("/opt/100%%/ktvr")", "/opt/100%/ktvr"},
                      ExecCase{"/opt/caf\u00e9/ktvr", "\"/opt/caf\u00e9/ktvr\"", "/opt/caf\u00e9/ktvr"}));

TEST_F(Autostart, RemoveTakesOutOurEntryOnly) {
    writeFile(config.filePath("autostart/other.desktop"), "[Desktop Entry]\nExec=other\n");
    XdgAutostart list(config.path());
    ASSERT_TRUE(list.add(QStringLiteral("/opt/ktvr/ktvr")));
    EXPECT_TRUE(list.remove(QStringLiteral("/opt/ktvr/ktvr")));
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_TRUE(list.remove(QStringLiteral("/opt/ktvr/ktvr")));  // nothing there: nothing to do
    EXPECT_EQ(QDir(config.filePath("autostart")).entryList(QDir::Files), QStringList{"other.desktop"});
}

// A plain file already has the folder's name, so the folder can't be created, and add() reports
// that by returning false.
TEST_F(Autostart, AddFailsWhenTheFolderCannotBeMade) {
    writeFile(config.filePath("autostart"), "a file where the folder would be");
    EXPECT_FALSE(XdgAutostart(config.path()).add(QStringLiteral("/opt/ktvr/ktvr")));
}

// desktopEntry() can write such a path with the sign doubled, but add() refuses it and leaves no
// file behind.
TEST_F(Autostart, ProgramPathWithAPercentSignIsNotEntered) {
    EXPECT_FALSE(XdgAutostart(config.path()).add(QStringLiteral("/opt/100%/ktvr")));
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(Autostart, UsersConfigFolderFollowsXdgConfigHome) {
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Kept apart from the value because qgetenv gives the same empty result for a variable that is
    // unset and one that is empty.
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");

    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Each check builds a new object, so that it sees the environment as it has just been set.
    EXPECT_EQ(XdgAutostart().entryPath(), entry());
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(config.path()));
    EXPECT_EQ(XdgAutostart().entryPath(), config.filePath(".config/autostart/ktvr.desktop"));
    qputenv("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
    EXPECT_EQ(XdgAutostart().entryPath(), config.filePath(".config/autostart/ktvr.desktop"));
    qunsetenv("XDG_CONFIG_HOME");
    // No home folder: no autostart folder, and nothing written to "/".
    for (const char* home : {"", "/"}) {
        // The empty string in the list stands for HOME not being set at all.
        if (*home) qputenv("HOME", home);
        else qunsetenv("HOME");
        EXPECT_TRUE(XdgAutostart().entryPath().isEmpty()) << home;
        EXPECT_FALSE(XdgAutostart().add(QStringLiteral("/opt/ktvr/ktvr"))) << home;
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/.config/autostart/ktvr.desktop")));

    // The environment belongs to the whole process, so later tests would see these changes. The
    // checks above are all EXPECT, which lets a failing test still get here. XDG_CONFIG_HOME is
    // already unset by now and needs restoring only if it was set before.
    qputenv("HOME", savedHome);
    if (hadConfig) qputenv("XDG_CONFIG_HOME", savedConfig);
}

}  // namespace
