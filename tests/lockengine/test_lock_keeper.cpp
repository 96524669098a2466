// The program's side of the keeper's socket: the stored password handed
// either way, and the answer to the keeper's question after a key. One
// keeper per program, so one test in a program of its own.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/StoredPassword.h"
#include "core/Text.h"
#include "lockengine/KeeperProtocol.h"
#include "lockengine/LockKeeper.h"

namespace {

std::string Receive(int socket) {
    char buffer[keeper::kMaxMessage + 1];
    const ssize_t n = ::recv(socket, buffer, keeper::kMaxMessage, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

void Send(int socket, const std::string& text) { ASSERT_GT(::send(socket, text.data(), text.size(), 0), 0); }

TEST(LockKeeperSocket, ThePasswordGoesBothWaysAndAQuestionIsAnswered) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    const int keeperEnd = pair[1];
    platform::LockKeeper::Adopt(pair[0], -1, true, true, "", "");
    platform::LockKeeper* keeper = platform::LockKeeper::instance();
    ASSERT_NE(keeper, nullptr);

    // A program started again: the keeper says hello, asks after a key, and
    // hands the password kept; a damaged value is no password to lock with.
    const std::string hash = core::HashPassword("kept");
    Send(keeperEnd, "hello 5 6");
    Send(keeperEnd, "ping");
    Send(keeperEnd, "password $argon2id$garbage");
    Send(keeperEnd, "password " + hash);
    const auto kept = keeper->keptPassword(2000);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->form(), core::PasswordForm::Hash);
    EXPECT_EQ(core::ToUtf8(kept->storedValue()), hash);
    EXPECT_TRUE(core::PasswordMatches(*kept, "kept"));
    EXPECT_EQ(keeper->grabWindow(), 6u);
    EXPECT_EQ(Receive(keeperEnd), "pong");

    // The program locking tells the keeper its password: no password chosen
    // is told too, as an empty value.
    keeper->lockPassword(std::make_shared<const core::StoredPassword>(core::StoredPassword::FromStoredValue(u"")));
    EXPECT_EQ(Receive(keeperEnd), "password ");
    keeper->lockPassword(kept);
    EXPECT_EQ(Receive(keeperEnd), "password " + hash);
    // The lock over, nothing of it is kept.
    Send(keeperEnd, "done");
    keeper->unlocked();
    EXPECT_EQ(Receive(keeperEnd), "unlocked");
    EXPECT_EQ(keeper->keptPassword(0), nullptr);
}

}  // namespace
