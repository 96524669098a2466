/*
 * Hands out timers through one replaceable clock. newTimer asks whichever clock is set at that
 * moment, so setClock changes later timers and leaves existing ones alone.
 */
#include "platform/Timer.h"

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
        // Starting a running QTimer would begin its interval anew, so enabling twice must not push
        // the next timeout back.
        if (enabled && !timer_.isActive()) timer_.start();
        if (!enabled) timer_.stop();
    }
    bool isEnabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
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
    // Interval first, so the timer never starts on QTimer's default of 0 ms.
    t->setInterval(intervalMs);
    t->setEnabled(enabled);
    return t;
}

}  // namespace platform
