// A keeper whose X connection another client closed connects again and says
// "reconnected COVER GRAB": the program tells it the lock again as it stands
// (a locked start the keeper holds the grabs for, then the program's own
// lock with a copy of its X connection), and the keeper's grab window is the
// new one from then on. One keeper per program, so a program of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/StoredPassword.h"
#include "core/Text.h"
#include "lockengine/KeeperProtocol.h"
#include "lockengine/LockKeeper.h"

namespace {

struct Message {
    std::string text;
    int fd = -1;  // passed with it, or -1
};

// What the program said to the keeper within `ms`, the event loop running
// meanwhile (the program reads the keeper's words through it).
std::vector<Message> Said(int socket, int ms = 300) {
    std::vector<Message> said;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QTimer::singleShot(10, [] {});
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (;;) {
            char buffer[keeper::kMaxMessage];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
            iovec io{buffer, sizeof buffer};
            msghdr m{};
            m.msg_iov = &io;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(socket, &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
            if (n <= 0) break;
            Message message{std::string(buffer, std::size_t(n))};
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
                    std::memcpy(&message.fd, CMSG_DATA(c), sizeof message.fd);
            said.push_back(message);
        }
    }
    return said;
}

std::vector<std::string> Texts(const std::vector<Message>& said) {
    std::vector<std::string> texts;
    for (const Message& m : said) texts.push_back(m.text);
    return texts;
}

bool SameFile(int a, int b) {
    struct stat x {
    }, y{};
    return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

void Send(int socket, const std::string& text) { ASSERT_GT(::send(socket, text.data(), text.size(), 0), 0); }

TEST(LockKeeperReconnect, TheProgramTellsAReconnectedKeeperTheLockAsItStands) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    const int keeperEnd = pair[1];
    // A locked start: the keeper holds the grabs for the program.
    platform::LockKeeper::Adopt(pair[0], -1, true, false, "", "");
    platform::LockKeeper* keeper = platform::LockKeeper::instance();
    ASSERT_NE(keeper, nullptr);
    Send(keeperEnd, "hello 5 6");
    ASSERT_EQ(keeper->kind(2000), platform::LockKeeper::Kind::X11);
    keeper->watch();
    const std::string hash = core::HashPassword("kept");
    keeper->lockPassword(
        std::make_shared<const core::StoredPassword>(core::StoredPassword::FromStoredValue(core::FromUtf8(hash))));
    ASSERT_EQ(Texts(Said(keeperEnd)), (std::vector<std::string>{"password " + hash}));

    // Still holding for the program: the password and "hold" again.
    Send(keeperEnd, "reconnected 7 8");
    EXPECT_EQ(Texts(Said(keeperEnd)), (std::vector<std::string>{"password " + hash, "hold"}));
    EXPECT_EQ(keeper->grabWindow(), 8u);

    // The program's own lock, with its windows and a copy of its connection
    // (a file here stands in for it).
    keeper->tookOver();
    const int connection = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(connection, 0);
    keeper->cover(0x400000, 0x1FFFFF);
    keeper->locked(0x400021, connection);
    const std::vector<Message> locking = Said(keeperEnd);
    ASSERT_EQ(Texts(locking), (std::vector<std::string>{"cover 4194304 2097151", "locked 4194337"}));
    ::close(locking[1].fd);

    Send(keeperEnd, "reconnected 9 10");
    const std::vector<Message> again = Said(keeperEnd);
    EXPECT_EQ(Texts(again), (std::vector<std::string>{"password " + hash, "cover 4194304 2097151", "locked 4194337"}));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].fd, -1);
    EXPECT_TRUE(again[2].fd >= 0 && SameFile(again[2].fd, connection));
    if (again[2].fd >= 0) ::close(again[2].fd);
    EXPECT_EQ(keeper->grabWindow(), 10u);
    ::close(connection);
}

}  // namespace
