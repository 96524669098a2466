// The settings file: reads, writes, letter case, the 254-character limit, the
// other lines of the file, the 8-bit code page and whole-file replacement.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <unistd.h>

#include "services/settings/ProfileFile.h"
#include "services/settings/Settings.h"

using settings::ReadIniValue;
using settings::WriteIniValue;

namespace {

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QByteArray kFixture =
    "; written by hand\n"
    "[Other]\n"
    "Xchk1=Other section\n"
    "\n"
    "[ktvr]\n"
    "  XCHK1 = True  \n"
    "Xchk3=true\n"
    "Empty=\n"
    "; Xtimes=5 is a comment\n"
    "\n"
    "[KTVR2]\n"
    "Xtimes=9\n";

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("ktvr.ini");
    }
    QTemporaryDir dir;
    QString path;
};

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

class SettingsRead : public SettingsFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsRead, FindsKeysWithoutRegardToLetterCase) {
    writeBytes(path, kFixture);
    const ReadCase& c = GetParam();
    EXPECT_EQ(ReadIniValue(c.section, c.key, path), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsRead,
                         ::testing::Values(ReadCase{"KTVR", "Xchk1", "True"},  // case of both names, blanks trimmed
                                           ReadCase{"Ktvr", "xchk3", "true"},  // the value's case is kept
                                           ReadCase{"KTVR", "Empty", ""},      //
                                           ReadCase{"KTVR", "Xtimes", ""},     // commented out; other section
                                           ReadCase{"KTVR", "Missing", ""},    //
                                           ReadCase{"Missing", "Xchk1", ""},   //
                                           ReadCase{"OTHER", "XCHK1", "Other section"}));

TEST_F(SettingsFile, MissingFileReadsEmptyAndFirstWriteCreatesItForItsOwnerOnly) {
    for (const QString& key : {settings::Xchk1, settings::Xtimes, settings::Xcryptpass})
        EXPECT_EQ(ReadIniValue("KTVR", key, path), QString());
    EXPECT_FALSE(QFile::exists(path));

    EXPECT_NE(WriteIniValue("KTVR", "Xtimes", "1", path), 0);
    EXPECT_EQ(readBytes(path), QByteArray("[KTVR]\nXtimes=1\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsFile, LongValueReadsAsItsFirst254Characters) {
    const QString value(300, QLatin1Char('x'));
    ASSERT_NE(WriteIniValue("KTVR", "Xdate", value, path), 0);
    EXPECT_EQ(ReadIniValue("KTVR", "Xdate", path), value.left(254));
}

TEST_F(SettingsFile, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
    writeBytes(path, kFixture);
    ASSERT_NE(WriteIniValue("KTVR", "xchk1", "False", path), 0);  // replaced where it stands
    ASSERT_NE(WriteIniValue("KTVR", "Xtimes", "3", path), 0);     // added at the end of the section
    ASSERT_NE(WriteIniValue("New", "a", "b", path), 0);           // a new section at the end
    EXPECT_EQ(readBytes(path), QByteArray("; written by hand\n"
                                          "[Other]\n"
                                          "Xchk1=Other section\n"
                                          "\n"
                                          "[ktvr]\n"
                                          "xchk1=False\n"
                                          "Xchk3=true\n"
                                          "Empty=\n"
                                          "; Xtimes=5 is a comment\n"
                                          "Xtimes=3\n"
                                          "\n"
                                          "[KTVR2]\n"
                                          "Xtimes=9\n"
                                          "\n"
                                          "[New]\n"
                                          "a=b\n"));
}

TEST_F(SettingsFile, WindowsLineEndsStayWindowsLineEnds) {
    writeBytes(path, "[KTVR]\r\nXchk1=True\r\n");
    ASSERT_NE(WriteIniValue("KTVR", "Xchk2", "False", path), 0);
    EXPECT_EQ(readBytes(path), QByteArray("[KTVR]\r\nXchk1=True\r\nXchk2=False\r\n"));
    EXPECT_EQ(ReadIniValue("KTVR", "Xchk1", path), QStringLiteral("True"));
}

TEST_F(SettingsFile, TextCrossesAsEightBitCodePage) {
    ASSERT_NE(WriteIniValue("KTVR", "name1", QStringLiteral("caf\u00e9 \u20ac \u0105"), path), 0);
    // é is 0xE9, € is 0x80, and ą has no byte: it becomes the default "?".
    EXPECT_EQ(readBytes(path), QByteArray("[KTVR]\nname1=caf\xe9 \x80 ?\n"));
    EXPECT_EQ(ReadIniValue("KTVR", "name1", path), QStringLiteral("caf\u00e9 \u20ac ?"));
}

// Files another editor saved with a byte-order mark are read in their own
// encoding and written back in it, mark and all: never a second section.
TEST_F(SettingsFile, MarkedFilesAreReadAndWrittenInTheirOwnEncoding) {
    auto utf16 = [](const QString& text, bool littleEndian) {
        QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
        }
        return out;
    };
    const QString before = QStringLiteral("[KTVR]\r\nXtimes=3\r\nXdate=\u00e9t\u00e9\r\n");
    const QString after = QStringLiteral("[KTVR]\r\nXtimes=4\r\nXdate=\u00e9t\u00e9\r\n");
    const QString note = QStringLiteral("; saved by an editor\r\n");
    const struct {
        const char* name;
        QByteArray before, after;
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + before.toUtf8(), "\xEF\xBB\xBF" + after.toUtf8()},
        {"UTF-16 little-endian", utf16(before, true), utf16(after, true)},
        {"UTF-16 big-endian", utf16(before, false), utf16(after, false)},
        // The text itself may start with what looks like a mark: it is a
        // character like any other, never a reason to read the rest swapped.
        {"UTF-16 little-endian, text starting with U+FFFE", utf16(u'\uFFFE' + note + before, true),
         utf16(u'\uFFFE' + note + after, true)},
        {"UTF-16 big-endian, text starting with U+FFFE", utf16(u'\uFFFE' + note + before, false),
         utf16(u'\uFFFE' + note + after, false)},
        {"UTF-16 little-endian, a second mark", utf16(u'\uFEFF' + note + before, true),
         utf16(u'\uFEFF' + note + after, true)},
        {"UTF-8, a second mark", "\xEF\xBB\xBF" + (u'\uFEFF' + note + before).toUtf8(),
         "\xEF\xBB\xBF" + (u'\uFEFF' + note + after).toUtf8()},
    };
    for (const auto& c : cases) {
        writeBytes(path, c.before);
        EXPECT_EQ(ReadIniValue("KTVR", "Xtimes", path), QStringLiteral("3")) << c.name;
        EXPECT_EQ(ReadIniValue("KTVR", "Xdate", path), QStringLiteral("\u00e9t\u00e9")) << c.name;
        ASSERT_NE(WriteIniValue("KTVR", "Xtimes", "4", path), 0) << c.name;
        EXPECT_EQ(readBytes(path), c.after) << c.name;
    }
}

// A settings file that is there but is no regular file is unreadable, never
// waited on, and never written through.
TEST_F(SettingsFile, FoldersAndPipesAreUnreadableWithoutWaiting) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("ktvr.ini"));
    EXPECT_TRUE(platform::ProfileFileUnreadable(path));
    EXPECT_EQ(ReadIniValue("KTVR", "Xtimes", path), QString());
    EXPECT_EQ(WriteIniValue("KTVR", "Xtimes", "1", path), 0);
    ASSERT_TRUE(QDir(dir.path()).rmdir("ktvr.ini"));

    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_TRUE(platform::ProfileFileUnreadable(path));  // returns although no one writes the pipe
    EXPECT_EQ(ReadIniValue("KTVR", "Xtimes", path), QString());
    EXPECT_EQ(WriteIniValue("KTVR", "Xtimes", "1", path), 0);
    EXPECT_TRUE(QFileInfo(path).isReadable() && !QFileInfo(path).isFile());  // still the pipe
    QFile::remove(path);

    EXPECT_FALSE(platform::ProfileFileUnreadable(path));  // a missing file is no damaged one
    writeBytes(path, "[KTVR]\n");
    EXPECT_FALSE(platform::ProfileFileUnreadable(path));
    if (::geteuid() != 0) {  // root reads every file
        ::chmod(QFile::encodeName(path).constData(), 0);
        EXPECT_TRUE(platform::ProfileFileUnreadable(path));
    }
}

TEST_F(SettingsFile, AWriteKeepsTheFilesOwnerGroupAndMode) {
    writeBytes(path, "[KTVR]\nXtimes=1\n");
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(name.constData(), 4321, 4322), 0);  // as after a run under sudo, reversed
    }
    ASSERT_NE(WriteIniValue("KTVR", "Xtimes", "2", path), 0);
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(ReadIniValue("KTVR", "Xtimes", path), QStringLiteral("2"));
}

TEST_F(SettingsFile, LineBreakInAValueIsRefusedNotWrittenAsAnotherKey) {
    writeBytes(path, "[KTVR]\nXtimepass=30\n");
    EXPECT_EQ(WriteIniValue("KTVR", "Xtimepass", "5\nXcryptpass=", path), 0);
    EXPECT_EQ(readBytes(path), QByteArray("[KTVR]\nXtimepass=30\n"));
}

TEST_F(SettingsFile, RefusedWriteReportsZero) {
    const QString nowhere = dir.filePath("no-such-folder/ktvr.ini");
    EXPECT_EQ(WriteIniValue("KTVR", "Xtimes", "1", nowhere), 0);
    EXPECT_FALSE(QFile::exists(nowhere));
}

// A write cut off part way (here: the file-size limit hit while writing) leaves
// the old file whole and no temporary file behind.
TEST_F(SettingsFile, InterruptedWriteLeavesTheOldFileWhole) {
    QByteArray old = "[KTVR]\nXtimes=7\n";
    old += "Xdate=" + QByteArray(200, 'd') + "\n";
    writeBytes(path, old);

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const short status = WriteIniValue("KTVR", "Xtimes", "8", path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ktvr.ini"});
}

}  // namespace
