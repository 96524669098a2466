// The Wayland lock's questions to its keeper: how long the program waits to
// learn what the keeper is. One keeper per program, so this test has a
// program of its own.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "lockengine/DesktopKind.h"
#include "lockengine/LockKeeper.h"
#include "lockengine/wayland/WaylandLockDesktop.h"

namespace {

void Send(int socket, const std::string& text) { ASSERT_GT(::send(socket, text.data(), text.size(), 0), 0); }

// The keeper's first word tells nothing the program knows: as good as no
// hello, but it ends the first wait at once where silence would take the
// whole of it. Every later question is answered from what has been heard: a
// hello sent meanwhile is not waited for, but once it is in, it is known.
// (Waiting at each question, a keeper that lives and never says what it is
// would hold the program up for seconds at each change of the sleep delay.)
TEST(WaylandLockDesktop, TheKeeperIsWaitedForAtTheFirstQuestionOnly) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    const int keeperEnd = pair[1];
    platform::LockKeeper::Adopt(pair[0], -1, false, false, "", "");
    platform::WaylandLockDesktop wayland;

    Send(keeperEnd, "hello");
    EXPECT_FALSE(wayland.supported());
    EXPECT_EQ(wayland.unsupportedReason(), platform::kNoWaylandKeeper);

    Send(keeperEnd, "hello wayland 1");
    EXPECT_FALSE(wayland.supported());
    EXPECT_EQ(wayland.unsupportedReason(), platform::kNoWaylandKeeper);
    EXPECT_FALSE(wayland.hideDesktop(nullptr));

    // A lock made now waits at its first question, and reads the hello;
    // the first one knows it from then on.
    platform::WaylandLockDesktop later;
    EXPECT_TRUE(later.supported());
    EXPECT_TRUE(wayland.supported());
    ::close(keeperEnd);
}

}  // namespace
