#pragma once
// A clock for tests: timers fire only when the test moves time on, in the order
// they fall due, so a 30-second countdown runs in no time at all. advance() may
// be called again from inside a tick (a modal window opened by a tick is driven
// by the test while the tick waits).
#include <QList>
#include <QPointer>

#include "services/runtime/Timer.h"

namespace testing_support {

class VirtualTimer;

class VirtualClock : public platform::Clock {
public:
    platform::Timer* createTimer(QObject* parent) override;
    // Moves time on by `ms`, firing every tick that falls due on the way.
    void advance(qint64 ms);
    qint64 now() const { return now_; }
    // Whether timers that sleep until poked do so (as the real ones do), or
    // tick at every interval as plain timers; the window tests run both ways,
    // so that a missing poke shows as a difference.
    bool idleTimersSleep = false;

private:
    friend class VirtualTimer;
    qint64 now_ = 0;
    quint64 order_ = 0;
    QList<QPointer<VirtualTimer>> timers_;
};

class VirtualTimer : public platform::Timer {
    Q_OBJECT
public:
    VirtualTimer(VirtualClock* clock, QObject* parent) : platform::Timer(parent), clock_(clock) {}
    void setInterval(int ms) override { interval_ = ms; }
    int interval() const override { return interval_; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return enabled_; }
    void setIdleUntilPoked(bool on) override { idleUntilPoked_ = on; }
    void poke() override;

private:
    friend class VirtualClock;
    VirtualClock* clock_;
    int interval_ = 0;
    bool enabled_ = false;
    bool idleUntilPoked_ = false;
    bool armed_ = false;
    bool firing_ = false;  // due to tick; always so for a plain timer while enabled
    qint64 due_ = 0;
    qint64 enabledAt_ = 0;
    quint64 order_ = 0;  // ties fire in the order the timers were started
};

}  // namespace testing_support
