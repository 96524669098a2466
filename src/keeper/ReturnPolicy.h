#pragma once
// Whether the keeper, holding a lock whose program ended, starts the program
// again or takes the password itself.
//
// A program that held the lock and ended (killed, crashed) is started again
// into its lock screen, unless it keeps ending: three ends within ten seconds
// mean it cannot hold the lock. A program started again that does not take
// the lock back (it ends first, says it cannot lock, or runs out of time) is
// given up on at once: what kept it from locking (a damaged settings file, a
// library that cannot be loaded, a display that refuses it) keeps the next
// one from locking too, and each try leaves the owner before a blank cover
// with nothing to type into. Once given up on, the program is not started
// again for this lock.
#include <chrono>
#include <deque>

namespace keeper {

class ReturnPolicy {
public:
    using Clock = std::chrono::steady_clock;

    // Ends of a program that held the lock this close together mean it
    // cannot come back.
    static constexpr int kEndsGivingUp = 3;
    static constexpr auto kEndsWindow = std::chrono::seconds(10);

    enum class Next { StartAgain, TakePassword };

    // The program ended while locked, at `now`: one that held the lock, or
    // one started again that had not yet taken it back (a failed return).
    Next ended(Clock::time_point now);
    // The program started again said it cannot lock, or did not take the lock
    // back in time: a failed return.
    Next failed();
    // The program started again holds the lock now.
    void takenBack() { returning_ = false; }
    // The lock is over: whatever comes later is a new lock.
    void unlocked();

    // A program is on its way back and has not taken the lock yet.
    bool returning() const { return returning_; }
    bool gaveUp() const { return gaveUp_; }

private:
    Next giveUp();

    std::deque<Clock::time_point> ends_;
    bool returning_ = false;
    bool gaveUp_ = false;
};

}  // namespace keeper
