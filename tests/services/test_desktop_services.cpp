// The real platform services where they can run here: the running-copy claim,
// the boot mode and the speech engine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "QtPrinters.h"
#include "ScopedEnv.h"
#include "lockengine/Monitors.h"
#include "services/session/Session.h"
#include "services/desktop/Shell.h"
#include "services/desktop/Speech.h"

namespace {

using testing_support::ScopedEnv;

TEST(RunningCopy, OnlyTheFirstClaimOnADisplayHolds) {
    QTemporaryDir runtime;
    const ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const ScopedEnv display("DISPLAY", ":7");
    auto first = platform::newDesktopSession();
    auto second = platform::newDesktopSession();
    EXPECT_FALSE(first->previousInstanceRunning());
    EXPECT_TRUE(second->previousInstanceRunning());
    EXPECT_FALSE(first->previousInstanceRunning());  // the holder asks again: still its own claim

    display.set(":8");  // another display is another claim
    auto other = platform::newDesktopSession();
    EXPECT_FALSE(other->previousInstanceRunning());
}

TEST(RunningCopy, EverySpellingOfADisplayIsOneClaim) {
    // The screen number after the dot and leading zeros are dropped, and "unix" or "localhost" in
    // any letter case means the local display. Another host's name is kept, and a text without a
    // colon stays as it is.
    const std::pair<const char*, const char*> table[] = {
        {":171", ":171"},
        {":171.0", ":171"},
        {":171.3", ":171"},
        {"unix:171", ":171"},
        {"localhost:171.0", ":171"},
        {"LOCALHOST:0171", ":171"},
        {"host2:5.0", "host2:5"},
        {"none", "none"},
    };
    for (const auto& [display, normal] : table)
        EXPECT_EQ(platform::NormalisedDisplay(QString::fromLatin1(display)), QString::fromLatin1(normal)) << display;

    QTemporaryDir runtime;
    // A fresh runtime folder keeps claims of other copies on this machine out of the test.
    const ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const ScopedEnv display("DISPLAY", ":171");
    // Must outlive the last line: the second session finds the claim taken because this one still
    // holds it.
    auto first = platform::newDesktopSession();
    EXPECT_FALSE(first->previousInstanceRunning());
    display.set(":171.0");
    EXPECT_TRUE(platform::newDesktopSession()->previousInstanceRunning());
}

struct BootCase {
    const char* cmdline;
    int mode;
};
class BootMode : public ::testing::TestWithParam<BootCase> {};

TEST_P(BootMode, RescueAndSingleUserBootsAreTold) {
    EXPECT_EQ(platform::bootModeFromCommandLine(QString::fromLatin1(GetParam().cmdline)), GetParam().mode);
}

// Whole words count, not parts of them: "1" and "single" give mode 1, while "root=/dev/sda1"
// ending in 1 and "singleuser=no" do not. The line break at the end, as the kernel's file has it,
// must not hide the last word.
INSTANTIATE_TEST_SUITE_P(Cases, BootMode,
                         ::testing::Values(BootCase{"BOOT_IMAGE=/vmlinuz root=/dev/sda1 ro quiet\n", 0},
                                           BootCase{"root=/dev/sda1 ro single", 1},
                                           BootCase{"root=/dev/sda1 systemd.unit=rescue.target", 1},
                                           BootCase{"root=/dev/sda1 emergency", 1},
                                           BootCase{"root=/dev/sda1 ro 1\n", 1},
                                           BootCase{"root=/dev/sda1 systemd.unit=graphical.target", 0},
                                           BootCase{"root=/dev/sda1 singleuser=no", 0}));

TEST(Speech, EngineRendersBothPhrasesWithoutAnAudioDevice) {
    for (const char* phrase : {"Password Accepted.", "The password you have entered is incorrect."}) {
        int rate = 0;
        const std::vector<short> samples = platform::renderSpeech(QString::fromLatin1(phrase), &rate);
        // Stops the test here, since the least length below is worked out from the rate.
        ASSERT_GT(rate, 0);
        // Half a second of sound at least, and not silence.
        EXPECT_GT(samples.size(), size_t(rate / 2)) << phrase;
        short loudest = 0;
        for (short s : samples) loudest = std::max<short>(loudest, std::abs(s));
        // Samples are 16-bit, up to 32767, so this asks for a peak of about three percent of full
        // scale.
        EXPECT_GT(loudest, 1000) << phrase;
    }
}

// The real opening goes through xdg-open: here a stand-in on the PATH that
// writes down its working folder and each argument on a line of its own.
TEST(DesktopShell, OpensTheDocumentWithXdgOpenInTheGivenFolder) {
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("opened"));
    QFile fake(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The record is written under another name and then moved into place, so the wait below never
    // finds it half written.
    fake.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$0.tmp\" && mv \"$0.tmp\" " +
               QFile::encodeName(record) + "\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    int result = 0;
    {
        const ScopedEnv path("PATH", QFile::encodeName(bin.path()) + ":" + qgetenv("PATH"));
        // The blanks and the semicolon would split this name if a shell read it; it has to arrive
        // as one argument.
        result = platform::shell().openDocument(QStringLiteral("/tmp/a report; rm -rf x.txt"), QStringLiteral("/"));
    }
    EXPECT_GT(result, 32);
    // The opening runs on its own: wait for what it wrote.
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(record) && !deadline.hasExpired()) QThread::msleep(10);
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The first line is the working folder and the one bracketed line after it shows that a single
    // argument was passed.
    EXPECT_EQ(written.readAll(), QByteArray("/\n[/tmp/a report; rm -rf x.txt]\n"));
}

TEST(DesktopShell, AProgramThatIsNotThereIsNotStarted) {
    EXPECT_FALSE(platform::shell().startProgram(QStringLiteral("/nonexistent/ktvr-no-such-program")));
    EXPECT_FALSE(platform::shell().startProgram(QString()));
}

// The area the lock window covers, in Qt's pixels and in the X server's.
TEST(Monitors, CoveredAreaHoldsEveryMonitorInEitherUnit) {
    using platform::Monitor;
    using platform::Pixels;
    // The widths add up, 1024 + 1280 = 2304, and the taller monitor gives the height of 1024.
    const QList<Monitor> sideBySide{{QRect(0, 0, 1024, 768), 1, true}, {QRect(1024, 0, 1280, 1024), 1, false}};
    EXPECT_EQ(platform::coveredArea(sideBySide), QRect(0, 0, 2304, 1024));
    EXPECT_EQ(platform::coveredArea(sideBySide, Pixels::Device), QRect(0, 0, 2304, 1024));
    // At scale 2 the same monitor measures 960 * 2 = 1920 by 540 * 2 = 1080 in device pixels.
    const QList<Monitor> scaled{{QRect(0, 0, 960, 540), 2, true}};
    EXPECT_EQ(platform::coveredArea(scaled), QRect(0, 0, 960, 540));
    EXPECT_EQ(platform::coveredArea(scaled, Pixels::Device), QRect(0, 0, 1920, 1080));
    // Monitors may start left of or above the origin: from -1280 to 1024 is 2304 wide, and from
    // -200 to 824 is 1024 high.
    const QList<Monitor> apart{{QRect(-1280, -200, 1280, 1024), 1, false}, {QRect(0, 0, 1024, 768), 1, true}};
    EXPECT_EQ(platform::coveredArea(apart), QRect(-1280, -200, 2304, 1024));
    // With no monitors the answer is an empty area.
    EXPECT_TRUE(platform::coveredArea({}).isEmpty());
    EXPECT_TRUE(platform::layoutMonitor({}, QPoint()).isEmpty());
}

}  // namespace
