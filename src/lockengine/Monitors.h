#pragma once
// The monitors of the desktop, as the lock screen needs them: the area it must
// cover (all of them) and the one monitor its controls are laid out on. Tests
// put a list of their own in place of the real one.
#include <QList>
#include <QPoint>
#include <QRect>

namespace platform {

struct Monitor {
    QRect geometry;          // in Qt's device-independent pixels
    qreal pixelRatio = 1.0;  // device pixels per device-independent pixel
    bool primary = false;
};

class MonitorService {
public:
    virtual ~MonitorService() = default;
    virtual QList<Monitor> monitors() = 0;
    // Where the pointer is, in the monitors' coordinates.
    virtual QPoint pointer() = 0;
};

MonitorService& monitors();
void setMonitors(MonitorService* service);  // nullptr restores the real one

enum class Pixels { Logical, Device };

// The smallest rectangle holding every monitor: what a window must cover to
// cover them all. Empty when there is no monitor.
QRect coveredArea(const QList<Monitor>& monitors, Pixels units = Pixels::Logical);

// The monitor a window's controls go on: the one holding the pointer, else the
// primary one, else the first. Empty when there is no monitor.
QRect layoutMonitor(const QList<Monitor>& monitors, QPoint pointer);

}  // namespace platform
