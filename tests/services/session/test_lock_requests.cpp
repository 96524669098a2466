// Asking the running copy to lock from another start of the program: the
// socket in the user's runtime folder, what it takes and what it refuses.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "QtPrinters.h"
#include "ScopedEnv.h"
#include "services/session/LockRequest.h"
#include "services/session/Session.h"
#include "VirtualClock.h"

namespace {

class LockRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        runtimeFolder.emplace("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        display.emplace("DISPLAY", ":7");
        platform::setClock(&clock);
    }
    void TearDown() override {
        platform::setClock(nullptr);
        display.reset();
        runtimeFolder.reset();
    }
    // What the test's runtime folder and display were before, put back after.
    std::optional<testing_support::ScopedEnv> runtimeFolder, display;
    // The running copy: holds the claim, counts the requests it hears and
    // answers each with `lockTaken`.
    std::unique_ptr<platform::SessionService> runningCopy() {
        auto copy = platform::newDesktopSession();
        EXPECT_FALSE(copy->previousInstanceRunning());
        copy->watchLockRequests([this](platform::SessionService::LockAnswer answer) {
            ++locks;
            answer(lockTaken);
        });
        copy->watchShowRequests([this] { ++shows; });
        return copy;
    }
    // Runs `client` on a thread of its own while this one serves the socket.
    // With `timePasses`, time goes on meanwhile: a client that sends nothing
    // useful is let go.
    template <typename Client>
    auto whileServing(Client client, bool timePasses = false) {
        auto result = std::async(std::launch::async, client);
        const QDeadlineTimer deadline(5000);
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (timePasses) clock.advance(100);
        }
        return result.get();
    }
    // Connects and sends `pieces` one after another; "answered" when the copy
    // answers, "closed" when it hangs up without an answer, "silent" when it
    // does neither for three seconds.
    static std::string sendRaw(const std::string& path, const std::vector<std::string>& pieces) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "no connection";
        const timeval patience{3, 0};  // a copy that never hangs up fails the case, not the run
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        for (const std::string& piece : pieces) {
            ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            ::usleep(50'000);  // a separate read for each piece
        }
        char answer[8];
        const ssize_t n = ::recv(fd, answer, sizeof answer, 0);
        ::close(fd);
        return n > 0 ? "answered" : n == 0 ? "closed" : "silent";
    }

    testing_support::VirtualClock clock;
    QTemporaryDir runtime;
    int locks = 0;
    int shows = 0;
    bool lockTaken = true;
};

TEST_F(LockRequests, TheRunningCopyLocksAndTheRequestEndsDone) {
    auto copy = runningCopy();
    const std::string socket = platform::LockRequestSocket();
    EXPECT_EQ(socket, runtime.path().toStdString() + "/ktvr-" + std::to_string(::getuid()) + "-_7.sock");
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(whileServing([&] { return platform::SendLockRequest(socket, 3000); }),
                  platform::LockRequestResult::Done);
        EXPECT_EQ(locks, round);
    }
    // A lock the copy could not take is no success for the caller.
    lockTaken = false;
    EXPECT_EQ(whileServing([&] { return platform::SendLockRequest(socket, 3000); }),
              platform::LockRequestResult::Refused);
    lockTaken = true;
    struct stat st {};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another display is another copy, and none runs there.
    display->set(":8");
    EXPECT_EQ(platform::SendLockRequest(platform::LockRequestSocket(), 1000), platform::LockRequestResult::NoCopy);
    // A second start on the same display listens to nothing.
    display->set(":7.0");
    auto second = platform::newDesktopSession();
    EXPECT_TRUE(second->previousInstanceRunning());
    int heard = 0;
    second->watchLockRequests([&](platform::SessionService::LockAnswer answer) {
        ++heard;
        answer(true);
    });
    EXPECT_EQ(whileServing([&] { return platform::SendLockRequest(socket, 3000); }), platform::LockRequestResult::Done);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(locks, 4);

    // The copy that ends takes its socket away.
    copy.reset();
    EXPECT_EQ(platform::SendLockRequest(socket, 1000), platform::LockRequestResult::NoCopy);
}

TEST_F(LockRequests, OnlyTheTwoCommandsAreTaken) {
    auto copy = runningCopy();
    const std::string socket = platform::LockRequestSocket();
    enum Heard { Nothing, Lock, Show };
    struct Case {
        std::vector<std::string> pieces;
        Heard heard;
    };
    const Case cases[] = {
        {{"lock\n"}, Lock},          {{"lo", "ck\n"}, Lock},
        {{"show\n"}, Show},          {{"sh", "o", "w\n"}, Show},
        {{"unlock\n"}, Nothing},     {{"lock\nlock\n"}, Nothing},
        {{"show\nlock\n"}, Nothing}, {{"lockdown\n"}, Nothing},
        {{"shown\n"}, Nothing},      {{"LOCK\n"}, Nothing},
        {{"SHOW\n"}, Nothing},       {{std::string("lock\0\n", 6)}, Nothing},
        {{"lo"}, Nothing},  // and nothing more: let go after a while
        {{"sho"}, Nothing},          {{}, Nothing},
    };
    for (const Case& c : cases) {
        const int locksBefore = locks, showsBefore = shows;
        const std::string outcome = whileServing([&] { return sendRaw(socket, c.pieces); }, c.heard == Nothing);
        std::string sent;
        for (const std::string& p : c.pieces) sent += p;
        EXPECT_EQ(outcome, c.heard != Nothing ? "answered" : "closed") << sent;
        EXPECT_EQ(locks - locksBefore, c.heard == Lock ? 1 : 0) << sent;
        EXPECT_EQ(shows - showsBefore, c.heard == Show ? 1 : 0) << sent;
    }
}

TEST_F(LockRequests, ASecondStartAsksTheRunningCopyToShowItself) {
    auto copy = runningCopy();
    const std::string socket = platform::LockRequestSocket();
    EXPECT_EQ(whileServing([&] { return platform::SendShowRequest(socket, 3000); }), platform::LockRequestResult::Done);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(locks, 0);
    // As the program's second start asks it.
    auto second = platform::newDesktopSession();
    ASSERT_TRUE(second->previousInstanceRunning());
    EXPECT_TRUE(whileServing([&] { return second->showRunningCopy(); }));
    EXPECT_EQ(shows, 2);
    // With no copy running nobody hears it.
    copy.reset();
    EXPECT_FALSE(second->showRunningCopy());
    EXPECT_EQ(shows, 2);
}

TEST_F(LockRequests, WhatLiesAtTheSocketsPlace) {
    const std::string socket = platform::LockRequestSocketIn(runtime.path().toStdString(), ::getuid(), ":7");
    // A socket left by a copy that died is replaced.
    const int stale = platform::ListenForLockRequests(socket);
    ASSERT_GE(stale, 0);
    ::close(stale);
    EXPECT_EQ(platform::SendLockRequest(socket, 1000), platform::LockRequestResult::NoCopy);
    {
        auto copy = runningCopy();
        EXPECT_EQ(whileServing([&] { return platform::SendLockRequest(socket, 3000); }),
                  platform::LockRequestResult::Done);
    }
    // Anything else there is left alone, and nothing listens.
    QFile other(QString::fromStdString(socket));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("mine");
    other.close();
    EXPECT_LT(platform::ListenForLockRequests(socket), 0);
    EXPECT_EQ(other.size(), 4);

    // A runtime folder others may write to is not used at all.
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0777);
    EXPECT_EQ(platform::LockRequestSocket(), "");
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    EXPECT_EQ(platform::LockRequestSocket(), socket);
}

}  // namespace
