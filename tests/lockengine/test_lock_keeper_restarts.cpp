// A keeper that cannot start (it ends before its hello: no display it can
// lock, say) is tried a few times, not started again in a loop that would
// keep the program busy for ever. One keeper per program, so a program of
// its own.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "lockengine/LockKeeper.h"

namespace {

TEST(LockKeeperRestarts, AKeeperThatEndsBeforeItsHelloIsNotStartedAgainForEver) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The keeper beside the program: it counts its starts and ends at once.
    const QString starts = folder.filePath(QStringLiteral("starts"));
    QFile keeper(folder.filePath(QStringLiteral("ktvr-keeper")));
    ASSERT_TRUE(keeper.open(QIODevice::WriteOnly));
    keeper.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\nexit 1\n").arg(starts).toUtf8());
    keeper.close();
    keeper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The first keeper, adopted from the entry, ends without a word.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    platform::LockKeeper::Adopt(pair[0], -1, false, false, folder.filePath(QStringLiteral("ktvr")).toStdString(),
                                folder.filePath(QStringLiteral("ktvr.ini")).toStdString());
    platform::LockKeeper::instance()->watch();
    ::close(pair[1]);

    // Two seconds of the event loop: a loop of restarts would start dozens.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        QTimer::singleShot(20, [] {});
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QFile counted(starts);
    ASSERT_TRUE(counted.open(QIODevice::ReadOnly));
    const int started = counted.readAll().count('\n');
    EXPECT_GE(started, 1);  // it was tried
    EXPECT_LE(started, 3);
    // And the program goes on without one.
    EXPECT_EQ(platform::LockKeeper::instance()->kind(0), platform::LockKeeper::Kind::Unknown);
}

}  // namespace
