// The start-up list on temporary folders: the autostart desktop entry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "ScopedEnv.h"
#include "services/desktop/StartupList.h"

using namespace platform;

namespace {

// A file that cannot be opened reads as empty, so comparisons with expected text fail instead of
// stopping the test.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes missing parent folders first. The function returns void because ASSERT_TRUE needs that; a
// failure there leaves only this helper, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The autostart folder of the desktop.
class Autostart : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(config.isValid()); }
    QString entry() const { return config.filePath(QStringLiteral("autostart/ktvr.desktop")); }
    // GoogleTest builds a new fixture for each test, so each gets its own empty folder, deleted
    // with the fixture.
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
    ASSERT_TRUE(list.add(QStringLiteral("/usr/local/bin/ktvr")));  // replaces it
    // The leading newline ties the match to the start of a line, so the end of "TryExec=" cannot
    // pass for "Exec=".
    EXPECT_TRUE(readFile(entry()).contains("\nExec=\"/usr/local/bin/ktvr\"\n"));
}

struct ExecCase {
    const char* path;
    const char* exec;     // the Exec line's value as written
    const char* tryExec;  // the TryExec line's value as written
};

// Autostart already brings the Test base, so only the parameter interface is added; SetUp still
// runs for each case.
class AutostartQuoting : public Autostart, public ::testing::WithParamInterface<ExecCase> {};

TEST_P(AutostartQuoting, ExecQuotesTheProgramAsDesktopEntriesWantIt) {
    // Only the text is built here, no file is written. That lets the percent sign's quoting be
    // checked although add() refuses such a path.
    const QByteArray text = XdgAutostart::desktopEntry(QString::fromUtf8(GetParam().path));
    EXPECT_TRUE(text.contains("\nExec=" + QByteArray(GetParam().exec) + "\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nTryExec=" + QByteArray(GetParam().tryExec) + "\n")) << text.constData();
}

// Exec is escaped twice: a backslash goes before each quote, dollar, backtick or backslash, then
// every backslash is doubled. One backslash in the path thus becomes two, then four, while a
// dollar ends up with two before it. TryExec is not quoted and gets only the doubling, so its one
// backslash becomes two. The percent sign is doubled in Exec alone, where a single one would start
// a field code.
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
    // A neighbour's entry in the same folder, which must outlive the removal.
    writeFile(config.filePath("autostart/other.desktop"), "[Desktop Entry]\nExec=other\n");
    XdgAutostart list(config.path());
    ASSERT_TRUE(list.add(QStringLiteral("/opt/ktvr/ktvr")));
    EXPECT_TRUE(list.remove(QStringLiteral("/opt/ktvr/ktvr")));
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_TRUE(list.remove(QStringLiteral("/opt/ktvr/ktvr")));  // nothing there: nothing to do
    // Comparing the whole list shows both that the neighbour stayed and that no extra file was
    // left behind.
    EXPECT_EQ(QDir(config.filePath("autostart")).entryList(QDir::Files), QStringList{"other.desktop"});
}

TEST_F(Autostart, AddFailsWhenTheFolderCannotBeMade) {
    // A plain file takes the name autostart, so no folder of that name can be created.
    writeFile(config.filePath("autostart"), "a file where the folder would be");
    EXPECT_FALSE(XdgAutostart(config.path()).add(QStringLiteral("/opt/ktvr/ktvr")));
}

TEST_F(Autostart, ProgramPathWithAPercentSignIsNotEntered) {
    // Refused even though desktopEntry() can quote the path; the next check makes sure that no
    // entry was left by the failed call.
    EXPECT_FALSE(XdgAutostart(config.path()).add(QStringLiteral("/opt/100%/ktvr")));
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(Autostart, UsersConfigFolderFollowsXdgConfigHome) {
    const testing_support::ScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // HOME is the same temporary folder, so the fallback path differs from the first one only by
    // ".config" and never reaches the real home.
    const testing_support::ScopedEnv home("HOME", QFile::encodeName(config.path()));
    EXPECT_EQ(XdgAutostart().entryPath(), entry());
    configHome.unset();
    EXPECT_EQ(XdgAutostart().entryPath(), config.filePath(".config/autostart/ktvr.desktop"));
    configHome.set("relative/config");  // not absolute: ignored
    EXPECT_EQ(XdgAutostart().entryPath(), config.filePath(".config/autostart/ktvr.desktop"));
    configHome.unset();
    // No home folder: no autostart folder, and nothing written to "/".
    for (const char* folder : {"", "/"}) {
        // The empty string stands for HOME not being set at all, not for an empty value; "/" is
        // really set.
        if (*folder) home.set(folder);
        else home.unset();
        EXPECT_TRUE(XdgAutostart().entryPath().isEmpty()) << folder;
        EXPECT_FALSE(XdgAutostart().add(QStringLiteral("/opt/ktvr/ktvr"))) << folder;
    }
    // Looks at the real root, where an entry would land if "/" were taken as a home folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/.config/autostart/ktvr.desktop")));
}

}  // namespace
