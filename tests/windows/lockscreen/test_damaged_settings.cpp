// No settings file the program could meet gives a lock without a password
// that can be typed: for each, the lock either refuses with its message, or
// locks and then opens with exactly the stored password and nothing else.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

#include "AppFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/lockscreen/LockScreen.h"
#include "services/settings/CryptString.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

using namespace testing_support;

namespace {

// Runs the lock against one settings file per row of a table. Each row's `make` writes its file
// before the main window and lock screen are built, and start() then shows whether the lock was
// taken. A refusing row ends there, after its single message box is checked. A locking row goes on
// to type wrong entries and then the stored password, moving the fixture's clock by hand because
// entries are compared on timer ticks. A new kind of damage needs only a new row, with the outcome
// it must have.
enum class Outcome { Refuses, Locks };

struct DamageCase {
    const char* name;
    // Writes the settings file (or whatever stands in its place) into `path`,
    // given a good hash of "tulip".
    std::function<void(const QString& path, const QString& hash)> make;
    Outcome outcome;
    // In a locking row, "" means the empty entry opens the lock. Refusing rows also hold "", but
    // there it is not read.
    const char* password;  // the one password that must open it
    // Null in locking rows, which return no message; only the refusing branch reads it.
    const char* message;   // a text the refusal's message holds
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the fixture's own.
class DamagedSettings : public AppFixture, public ::testing::WithParamInterface<DamageCase> {};

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Writes the byte order mark FF FE, then each character low byte first: 'K', U+004B, becomes 4B
// 00.
QByteArray utf16le(const QString& text) {
    QByteArray out("\xFF\xFE");
    for (QChar c : text) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

TEST_P(DamagedSettings, RefusesOrOpensWithExactlyTheStoredPassword) {
    const DamageCase& c = GetParam();
    c.make(settingsPath(), settings::HashPassword(QStringLiteral("tulip")));
    app::MainWindow main;
    auto screen = std::make_unique<lock::LockScreen>(&main);
    const bool locked = screen->start();
    if (c.outcome == Outcome::Refuses) {
        EXPECT_FALSE(locked);
        EXPECT_FALSE(desktop.hidden);
        // Must stop the test on failure, as the next check indexes the first box.
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].prompt.contains(QString::fromLatin1(c.message)))
            << boxes.shown[0].prompt.toStdString();
        return;
    }
    ASSERT_TRUE(locked);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    clock.advance(10);
    // Wrong ones first: the empty entry and near misses. (With no password
    // stored the empty box is the password, accepted at the entry's first
    // tick, so there is nothing wrong to try.)
    QStringList wrong;
    // The near misses are made for "tulip", the password of every row that stores one: one letter
    // too many, and one letter in the wrong case.
    if (*c.password) wrong = {QString(), QStringLiteral("tulipx"), QStringLiteral("Tulip")};
    for (const QString& attempt : wrong) {
        pressEnter(*screen);
        // The first second brings the tick that gives the box the keyboard, the second one the
        // tick that compares what was typed.
        clock.advance(1000);
        typeText(*screen, attempt);
        clock.advance(1000);
        ASSERT_TRUE(screen->isLocked) << "opened with \"" << attempt.toStdString() << "\"";
        // With Xtimepass=0 the entry never times out, so nothing else would empty the box, and
        // "Tulip" would be typed behind "tulipx".
        screen->passwordBox->clear();
        clock.advance(60000);  // let the entry time out
    }
    unlockWith(*screen, clock, QString::fromLatin1(c.password));
    EXPECT_FALSE(desktop.hidden) << "the stored password did not open it";
}

// Parts of the messages, matched with contains(), so the wording around them may change without
// breaking the table.
const char* const kUnreadableFile = "cannot read its settings file";
const char* const kUnreadablePassword = "stored password cannot be read";
const char* const kNoFile = "has no settings file";
const char* const kNoPassword = "holds no password";

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedSettings,
    ::testing::Values(
        DamageCase{"NoFile", [](const QString&, const QString&) {}, Outcome::Refuses, "", kNoFile},
        DamageCase{"NoPasswordKey", [](const QString& p, const QString&) { write(p, "[KTVR]\nXtimes=3\n"); },
                   Outcome::Refuses, "", kNoPassword},
        DamageCase{"NoPasswordChosen", [](const QString& p, const QString&) { write(p, "[KTVR]\nXcryptpass=\n"); },
                   Outcome::Locks, "", nullptr},
        DamageCase{"NulBytes", [](const QString& p, const QString&) { write(p, QByteArray(4096, '\0')); },
                   Outcome::Refuses, "", kUnreadablePassword},
        DamageCase{"CrOnlyLineEnds",
                   [](const QString& p, const QString& h) {
                       // Carriage returns alone must end the lines; otherwise the whole file would
                       // be one line and the password would not be found.
                       write(p, "[KTVR]\rXtimepass=30\rXcryptpass=" + h.toLatin1() + "\r");
                   },
                   Outcome::Locks, "tulip", nullptr},
        DamageCase{"PasswordInASecondSection",
                   [](const QString& p, const QString& h) { write(p, "[KTVR]\n[ktvr]\nXcryptpass=" + h.toLatin1()); },
                   Outcome::Refuses, "", kUnreadablePassword},
        DamageCase{
            "EmptyKeyAboveTheRealOne",
            [](const QString& p, const QString& h) { write(p, "[KTVR]\nXCRYPTPASS=\nXcryptpass=" + h.toLatin1()); },
            Outcome::Refuses, "", kUnreadablePassword},
        DamageCase{"LargerThanAnySettingsFile",
                   [](const QString& p, const QString& h) {
                       // The hash itself is good, so the refusal comes from the 2 << 20 =
                       // 2,097,152 bytes that follow it.
                       write(p, "[KTVR]\nXcryptpass=" + h.toLatin1() + "\n;" + QByteArray(2 << 20, 'x'));
                   },
                   Outcome::Refuses, "", kUnreadablePassword},
        DamageCase{"Hash", [](const QString& p, const QString& h) { write(p, "[KTVR]\nXcryptpass=" + h.toLatin1()); },
                   Outcome::Locks, "tulip", nullptr},
        DamageCase{"Legacy",
                   [](const QString& p, const QString&) {
                       // Ignores the hash it is given and stores the password in the older
                       // CryptString form, which must still open the lock.
                       write(p,
                             "[KTVR]\nXcryptpass=" + settings::CryptString(QStringLiteral("tulip"), true).toLatin1());
                   },
                   Outcome::Locks, "tulip", nullptr},
        DamageCase{
            "Utf8ByteOrderMark",
            [](const QString& p, const QString& h) { write(p, "\xEF\xBB\xBF[KTVR]\r\nXcryptpass=" + h.toLatin1()); },
            Outcome::Locks, "tulip", nullptr},
        DamageCase{"Utf16",
                   [](const QString& p, const QString& h) {
                       // The whole text is converted, hash included, so every character takes two
                       // bytes.
                       write(p, utf16le(QStringLiteral("[KTVR]\r\nXcryptpass=") + h + QStringLiteral("\r\n")));
                   },
                   Outcome::Locks, "tulip", nullptr},
        DamageCase{
            "NoSecondsAllowed",
            [](const QString& p, const QString& h) { write(p, "[KTVR]\nXtimepass=0\nXcryptpass=" + h.toLatin1()); },
            Outcome::Locks, "tulip", nullptr},
        DamageCase{"Folder", [](const QString& p, const QString&) { QDir().mkpath(p); }, Outcome::Refuses, "",
                   kUnreadableFile},
        DamageCase{"Pipe", [](const QString& p, const QString&) { ::mkfifo(QFile::encodeName(p).constData(), 0600); },
                   Outcome::Refuses, "", kUnreadableFile},
        DamageCase{"FourLanes",
                   [](const QString& p, const QString& h) {
                       // replace() changes the string in place, hence the copy of the const hash.
                       // The row relies on the hash text holding "p=1": without it the hash would
                       // stay good and the lock would be taken.
                       write(p, "[KTVR]\nXcryptpass=" + QString(h).replace("p=1", "p=4").toLatin1());
                   },
                   Outcome::Refuses, "", kUnreadablePassword},
        DamageCase{"EndlessPasses",
                   [](const QString& p, const QString& h) {
                       // Must be refused by start() itself, before anyone can type a password to
                       // be checked with 20000 in place of 24.
                       write(p, "[KTVR]\nXcryptpass=" + QString(h).replace("t=24", "t=20000").toLatin1());
                   },
                   Outcome::Refuses, "", kUnreadablePassword},
        DamageCase{"LostItsDollar",
                   [](const QString& p, const QString& h) { write(p, "[KTVR]\nXcryptpass=" + h.mid(1).toLatin1()); },
                   Outcome::Refuses, "", kUnreadablePassword},
        DamageCase{"UpperCased",
                   [](const QString& p, const QString& h) { write(p, "[KTVR]\nXcryptpass=" + h.toUpper().toLatin1()); },
                   Outcome::Refuses, "", kUnreadablePassword}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
