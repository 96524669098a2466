// The keeper's choice, after the program ends while locked, between starting
// it again and taking the password itself.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "keeper/ReturnPolicy.h"

using keeper::ReturnPolicy;
using Next = ReturnPolicy::Next;
using std::chrono::milliseconds;

namespace {

// What happens to the lock, in order:
//   "end@MS"   the program ends MS milliseconds into the test
//   "back"     the program started again takes the lock back
//   "refused"  it says it cannot lock, or runs out of time
//   "unlock"   the lock is over
struct Case {
    const char* name;
    std::vector<std::string> events;
    Next last;  // the keeper's choice at the last end or refusal
    bool gaveUp;
};

class KeeperReturns : public ::testing::TestWithParam<Case> {};

TEST_P(KeeperReturns, ChoosesBetweenStartingAgainAndThePassword) {
    const Case& c = GetParam();
    ReturnPolicy policy;
    const auto start = ReturnPolicy::Clock::now();
    Next last = Next::StartAgain;
    bool decided = false;
    for (const std::string& e : c.events) {
        if (e.rfind("end@", 0) == 0) {
            last = policy.ended(start + milliseconds(std::stoi(e.substr(4))));
            decided = true;
        } else if (e == "back") {
            policy.takenBack();
        } else if (e == "refused") {
            last = policy.failed();
            decided = true;
        } else if (e == "unlock") {
            policy.unlocked();
        } else {
            FAIL() << "unknown event " << e;
        }
    }
    ASSERT_TRUE(decided);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(policy.gaveUp(), c.gaveUp);
    // Given up on, the program is never on its way back.
    if (c.gaveUp) {
        EXPECT_FALSE(policy.returning());
    }
}

const Case kCases[] = {
    {"FirstEndStartsAgain", {"end@0"}, Next::StartAgain, false},
    {"EndBeforeTakingBackIsAFailedReturn", {"end@0", "end@9000"}, Next::TakePassword, true},
    {"RefusalIsAFailedReturn", {"end@0", "refused"}, Next::TakePassword, true},
    // The take-over limit ends the program every ten seconds: that must not
    // keep it coming back.
    {"TimeOutsSpreadOutStillGiveUp", {"end@0", "refused", "end@10500"}, Next::TakePassword, true},
    {"EndAfterTakingBackStartsAgain", {"end@0", "back", "end@5000"}, Next::StartAgain, false},
    {"ThreeEndsWithinTenSecondsGiveUp", {"end@0", "back", "end@4000", "back", "end@9000"}, Next::TakePassword, true},
    {"ThreeEndsSpreadOutStartAgain", {"end@0", "back", "end@6000", "back", "end@12000"}, Next::StartAgain, false},
    {"FailedReturnAfterGoodOnesGivesUp", {"end@0", "back", "end@20000", "end@21000"}, Next::TakePassword, true},
    // A new lock begins with a clean slate.
    {"UnlockForgetsGivingUp", {"end@0", "refused", "unlock", "end@1000"}, Next::StartAgain, false},
    {"UnlockForgetsEarlierEnds", {"end@0", "back", "end@1000", "back", "unlock", "end@2000"}, Next::StartAgain, false},
};

INSTANTIATE_TEST_SUITE_P(, KeeperReturns, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
