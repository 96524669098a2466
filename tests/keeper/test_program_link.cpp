// A keeper's link to the program it watches: the question asked after a key
// and the keys carried since, the deadlines it holds the program to, and a
// program started again into its lock screen. Times are made up: nothing
// here waits on a clock.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "keeper/ProgramLink.h"
#include "lockengine/KeeperProtocol.h"

using keeper::ProgramLink;
using std::chrono::milliseconds;

namespace {

using Key = std::pair<std::uint32_t, bool>;  // keycode, press

int NewPair(int* programEnd) {
    int pair[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    *programEnd = pair[1];
    return pair[0];
}

// A link over a socket pair whose other end the test reads as the program.
struct Linked {
    Linked() : link(NewPair(&program)) {}
    ~Linked() {
        link.close();
        ::close(program);
    }
    // The messages that reached the program so far.
    std::vector<std::string> said() const {
        std::vector<std::string> messages;
        char buffer[keeper::kMaxMessage];
        ssize_t n;
        while ((n = ::recv(program, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            messages.emplace_back(buffer, std::size_t(n));
        return messages;
    }
    std::vector<Key> replayed() {
        std::vector<Key> keys;
        link.replay([&](std::uint32_t keycode, bool press) { keys.emplace_back(keycode, press); });
        return keys;
    }
    int program = -1;
    ProgramLink link;
};

const ProgramLink::Clock::time_point kStart = ProgramLink::Clock::time_point{} + std::chrono::hours(1);

// What happens on the link, in order: "p10" / "r10" a press / release of
// keycode 10, "pong" the program's answer, "close" the socket closed, and
// "300p" presses of keycodes 0 to 299.
struct Case {
    const char* name;
    std::vector<std::string> events;
    int pings;                 // the questions that reached the program
    std::vector<Key> carried;  // what the keeper's entry would be handed
};

class LinkKeys : public ::testing::TestWithParam<Case> {};

TEST_P(LinkKeys, AsksOnceAndCarriesTheKeysSince) {
    const Case& c = GetParam();
    Linked l;
    for (const std::string& e : c.events) {
        if (e == "pong") l.link.forget();
        else if (e == "close") l.link.close();
        else if (e == "300p")
            for (std::uint32_t k = 0; k < 300; ++k) l.link.keySeen(k, true, kStart);
        else l.link.keySeen(std::uint32_t(std::stoul(e.substr(1))), e[0] == 'p', kStart);
    }
    int pings = 0;
    for (const std::string& m : l.said()) {
        EXPECT_EQ(m, "ping");
        ++pings;
    }
    EXPECT_EQ(pings, c.pings);
    EXPECT_EQ(l.replayed(), c.carried);
    // Handed over once: the keys, and any question, are forgotten.
    EXPECT_TRUE(l.replayed().empty());
    EXPECT_FALSE(l.link.pinged());
}

std::vector<Key> FirstPresses(std::uint32_t count) {
    std::vector<Key> keys;
    for (std::uint32_t k = 0; k < count; ++k) keys.emplace_back(k, true);
    return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LinkKeys,
    ::testing::Values(
        Case{"ReleaseAlone", {"r10", "r11"}, 0, {}},
        Case{"FirstPressAsksAndIsCarriedWithWhatFollows",
             {"r9", "p10", "r10", "p11"},
             1,
             {{10, true}, {10, false}, {11, true}}},
        Case{"AnswerForgetsTheKeysAndTheNextPressAsksAgain", {"p10", "pong", "r10", "p11"}, 2, {{11, true}}},
        Case{"ClosedLinkAsksNothing", {"close", "p10", "r10"}, 0, {}},
        Case{"ClosingKeepsTheKeysForTheEntry", {"p10", "r10", "close", "p11"}, 1, {{10, true}, {10, false}}},
        Case{"KeysBeyondRoomAreDropped", {"300p"}, 1, FirstPresses(ProgramLink::kCarriedKeys)}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A poll() given `wait` ms from `now` must not wake before `deadline`, nor
// much after it.
void ExpectWakesAt(int wait, ProgramLink::Clock::time_point now, ProgramLink::Clock::time_point deadline) {
    ASSERT_GE(wait, 0);
    EXPECT_GE(now + milliseconds(wait), deadline);
    if (now <= deadline) EXPECT_LE(now + milliseconds(wait), deadline + milliseconds(1));
    else EXPECT_EQ(wait, 0);
}

TEST(LinkPong, AnUnansweredQuestionIsDueThreeSecondsAfterTheFirstPress) {
    Linked l;
    EXPECT_EQ(l.link.pongWaitMs(kStart), -1);
    l.link.keySeen(10, true, kStart);
    // A later press asks nothing more, and moves no deadline.
    l.link.keySeen(11, true, kStart + milliseconds(2500));
    const auto due = kStart + ProgramLink::kPongTime;
    EXPECT_FALSE(l.link.unanswered(due - milliseconds(1)));
    EXPECT_TRUE(l.link.unanswered(due));
    for (auto now : {kStart, kStart + milliseconds(1234), due - milliseconds(1), due, due + milliseconds(500)})
        ExpectWakesAt(l.link.pongWaitMs(now), now, due);
}

TEST(LinkPong, AnAnswerOrAClosedLinkLeavesNothingDue) {
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "closed");
        Linked l;
        l.link.keySeen(10, true, kStart);
        if (answered) l.link.forget();
        else l.link.close();
        EXPECT_FALSE(l.link.unanswered(kStart + std::chrono::hours(1)));
        EXPECT_EQ(l.link.pongWaitMs(kStart), -1);
    }
}

// A program for the keeper to start again: it writes its arguments and what
// it is told, up to the keeper's end of its socket, beside itself.
class FakeProgram {
public:
    FakeProgram() {
        char dir[] = "/tmp/ktvr-link-XXXXXX";
        folder_ = ::mkdtemp(dir);
        path_ = folder_ + "/program";
        std::ofstream(path_) << "#!/bin/sh\n"
                                "printf '%s' \"$*\" >\"$0.args\"\n"
                                "exec cat <&\"$KTVR_KEEPER_FD\" >\"$0.said\"\n";
        ::chmod(path_.c_str(), 0700);
    }
    ~FakeProgram() {
        for (const char* end : {"", ".args", ".said"}) ::unlink((path_ + end).c_str());
        ::rmdir(folder_.c_str());
    }
    const char* path() const { return path_.c_str(); }
    std::string file(const char* end) const {
        std::ostringstream text;
        text << std::ifstream(path_ + end).rdbuf();
        return text.str();
    }

private:
    std::string folder_, path_;
};

// Waits for `pid` to end, leaving it to be collected.
void WaitForEnd(pid_t pid) {
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
}

TEST(LinkStart, TheProgramStartedAgainIsLockedToldHelloThenThePasswordAndDueBackInTenSeconds) {
    FakeProgram program;
    Linked l;
    EXPECT_EQ(l.link.programPid(), ::getpid());  // the socket pair's maker
    l.link.close();
    ASSERT_TRUE(l.link.startAgain(program.path(), "hello 7 8", "stored value", kStart));
    const pid_t child = l.link.child();
    ASSERT_GT(child, 0);
    EXPECT_EQ(l.link.programPid(), child);

    const auto due = kStart + ProgramLink::kReturnTime;
    EXPECT_FALSE(l.link.returnOverdue(due - milliseconds(1)));
    EXPECT_TRUE(l.link.returnOverdue(due));
    for (auto now : {kStart, due - milliseconds(1), due + milliseconds(1)})
        ExpectWakesAt(l.link.returnWaitMs(now), now, due);

    // The program reads to the end of its socket, then ends.
    l.link.close();
    WaitForEnd(child);
    EXPECT_EQ(program.file(".args"), keeper::kLockedSwitch);
    EXPECT_EQ(program.file(".said"), "hello 7 8password stored value");

    // Ended: nothing more is due from it.
    l.link.reapChildren();
    EXPECT_EQ(l.link.child(), -1);
    EXPECT_FALSE(l.link.returnOverdue(due + std::chrono::hours(1)));
    EXPECT_EQ(l.link.returnWaitMs(due), -1);
}

}  // namespace
