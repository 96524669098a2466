/*
 * Hands out window timers through a replaceable clock, with a QTimer-backed one as the default.
 * newTimer() asks clock() for the timer, so setClock() affects only timers made after it.
 */
#include "services/runtime/Timer.h"

#include <QElapsedTimer>
#include <QTimer>

namespace platform {
namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(QObject* parent) : Timer(parent) {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
    }
    void setInterval(int ms) override { timer_.setInterval(ms); }
    int interval() const override { return timer_.interval(); }
    void setEnabled(bool enabled) override {
        if (enabled == enabled_) return;
        enabled_ = enabled;
        if (enabled) {
            // Later ticks are placed relative to this moment, and poke() never restarts it.
            since_.start();
            timer_.start(timer_.interval());
        } else {
            timer_.stop();
        }
    }
    bool isEnabled() const override { return enabled_; }
    // Single shot lets the timer go inactive after a tick, the state poke() looks for.
    void setIdleUntilPoked(bool on) override { timer_.setSingleShot(on); }
    void poke() override {
        if (!enabled_ || !timer_.isSingleShot() || timer_.isActive()) return;
        // The tick falls where a plain timer's next tick would.
        const qint64 period = qMax(1, timer_.interval());
        // With a period of 1000 and 2300 ms elapsed, this waits 700 ms; at exactly 2000 the outer
        // remainder turns 1000 into 0.
        timer_.start(int((period - since_.elapsed() % period) % period));
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    bool enabled_ = false;
};

class QtClock final : public Clock {
public:
    Timer* createTimer(QObject* parent) override { return new QtTimer(parent); }
};

Clock* g_clock = nullptr;

}  // namespace

Clock& clock() {
    static QtClock real;
    return g_clock ? *g_clock : real;
}

void setClock(Clock* c) { g_clock = c; }

Timer* newTimer(QObject* parent, int intervalMs, bool enabled) {
    Timer* t = clock().createTimer(parent);
    t->setInterval(intervalMs);
    t->setEnabled(enabled);
    return t;
}

}  // namespace platform
