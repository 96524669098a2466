/*
 * Runs timers in virtual time: advance() repeatedly picks the earliest armed timer, moves the
 * clock to it and emits its tick, until none is due within the target. Enabling or poking a timer
 * arms it with a fresh order number, which settles ties.
 */
#include "VirtualClock.h"

#include <algorithm>

namespace testing_support {

platform::Timer* VirtualClock::createTimer(QObject* parent) {
    auto* t = new VirtualTimer(this, parent);
    timers_.append(t);
    return t;
}

void VirtualTimer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    armed_ = enabled;
    if (enabled) {
        enabledAt_ = clock_->now_;
        due_ = clock_->now_ + std::max(interval_, 1);
        order_ = ++clock_->order_;
    }
}

void VirtualTimer::poke() {
    if (!enabled_ || armed_) return;
    // The tick falls where a plain timer's next tick would, this very
    // moment included.
    const qint64 period = std::max(interval_, 1);
    const qint64 since = clock_->now_ - enabledAt_;
    armed_ = true;
    // Rounds up to a whole period: enabled at 0 with period 1000, a poke at 2300 ticks at 3000,
    // and so does one at 3000.
    due_ = enabledAt_ + (since + period - 1) / period * period;
    order_ = ++clock_->order_;
}

void VirtualClock::advance(qint64 ms) {
    const qint64 target = now_ + ms;
    for (;;) {
        timers_.removeAll(nullptr);
        VirtualTimer* next = nullptr;
        for (const QPointer<VirtualTimer>& t : timers_) {
            // A timer never fires inside its own tick, as with QTimer.
            if (!t || !t->enabled_ || !t->armed_ || t->firing_ || t->due_ > target) continue;
            if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_)) next = t;
        }
        if (!next) break;
        // A nested advance() may have gone past this due time; the clock must not run back.
        now_ = std::max(now_, next->due_);
        // Rescheduled before the tick, so that a slot which restarts the timer has the last word.
        next->due_ += std::max(next->interval_, 1);
        next->order_ = ++order_;
        if (next->idleUntilPoked_ && idleTimersSleep) next->armed_ = false;
        QPointer<VirtualTimer> firing = next;
        firing->firing_ = true;
        emit firing->timeout();
        if (firing) firing->firing_ = false;
    }
    now_ = std::max(now_, target);
}

}  // namespace testing_support
