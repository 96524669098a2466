/*
 * Chooses between restarting and taking the password from recent end times and two flags, all
 * cleared by unlocked.
 */
#include "keeper/ReturnPolicy.h"

namespace keeper {

ReturnPolicy::Next ReturnPolicy::giveUp() {
    gaveUp_ = true;
    returning_ = false;
    return Next::TakePassword;
}

ReturnPolicy::Next ReturnPolicy::ended(Clock::time_point now) {
    if (gaveUp_ || returning_) return giveUp();
    ends_.push_back(now);
    while (!ends_.empty() && now - ends_.front() > kEndsWindow) ends_.pop_front();
    // With takenBack between them, ends at 0, 4 and 9 s give up; at 0, 4 and 11 s the first is
    // dropped.
    if (ends_.size() >= std::size_t(kEndsGivingUp)) return giveUp();
    returning_ = true;
    return Next::StartAgain;
}

ReturnPolicy::Next ReturnPolicy::failed() { return giveUp(); }

void ReturnPolicy::unlocked() {
    ends_.clear();
    returning_ = false;
    gaveUp_ = false;
}

}  // namespace keeper
