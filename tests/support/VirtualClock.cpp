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
    if (enabled) {
        due_ = clock_->now_ + std::max(interval_, 1);
        order_ = ++clock_->order_;
    }
}

void VirtualClock::advance(qint64 ms) {
    const qint64 target = now_ + ms;
    for (;;) {
        timers_.removeAll(nullptr);
        VirtualTimer* next = nullptr;
        for (const QPointer<VirtualTimer>& t : timers_) {
            if (!t || !t->enabled_ || t->due_ > target) continue;
            if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_)) next = t;
        }
        if (!next) break;
        now_ = std::max(now_, next->due_);
        next->due_ += std::max(next->interval_, 1);
        next->order_ = ++order_;
        emit next->timeout();
    }
    now_ = std::max(now_, target);
}

}  // namespace testing_support
