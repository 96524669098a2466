#pragma once
// Timers of the windows. Every window timer comes from the clock in use: the
// real one runs on QTimer, tests install a virtual clock that fires ticks in
// order as the test moves time on.
#include <QObject>

namespace platform {

class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    // Enabling a timer that already runs leaves its period alone.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;

    // For a timer whose tick only repeats what the last tick did until
    // something it reads changes: it ticks once an interval after it is
    // enabled, then once an interval after each poke(), and sleeps between.
    // What the tick shows is the same at the timer's own grain; an idle
    // window costs no wake-ups.
    virtual void setIdleUntilPoked(bool on) = 0;
    // Something the tick reads has changed.
    virtual void poke() = 0;

signals:
    void timeout();
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Timer* createTimer(QObject* parent) = 0;
};

Clock& clock();
void setClock(Clock* clock);  // nullptr restores the real clock

// A timer from the clock in use, disabled or enabled, with its interval set.
Timer* newTimer(QObject* parent, int intervalMs, bool enabled = false);

}  // namespace platform
