/*
 * Reads the desktop's monitors from Qt, or from a service set in its place, and reduces such a
 * list to one rectangle. The rectangle functions use only the list they are given, so they need no
 * running application.
 */
#include "lockengine/Monitors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace platform {
namespace {

class QtMonitors final : public MonitorService {
public:
    QList<Monitor> monitors() override {
        QList<Monitor> out;
        if (!qGuiApp) return out;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* s : QGuiApplication::screens())
            out.append(Monitor{s->geometry(), s->devicePixelRatio(), s == primary});
        return out;
    }
    QPoint pointer() override { return QCursor::pos(); }
};

MonitorService* g_monitors = nullptr;

// Scales the origin as well as the size: at ratio 1.5, x 1920 and width 1280 become 2880 and 1920.
QRect inDevicePixels(const Monitor& m) {
    const QRect& g = m.geometry;
    const qreal r = m.pixelRatio;
    return QRect(qRound(g.x() * r), qRound(g.y() * r), qRound(g.width() * r), qRound(g.height() * r));
}

}  // namespace

MonitorService& monitors() {
    static QtMonitors real;
    return g_monitors ? *g_monitors : real;
}

// Not owned: the service must outlive its use here.
void setMonitors(MonitorService* service) { g_monitors = service; }

QRect coveredArea(const QList<Monitor>& monitors, Pixels units) {
    // Starts null, and uniting with a null rectangle gives the other one, so the point (0, 0) is
    // not drawn in.
    QRect all;
    for (const Monitor& m : monitors) all |= units == Pixels::Device ? inDevicePixels(m) : m.geometry;
    return all;
}

QRect layoutMonitor(const QList<Monitor>& monitors, QPoint pointer) {
    for (const Monitor& m : monitors)
        if (m.geometry.contains(pointer)) return m.geometry;
    for (const Monitor& m : monitors)
        if (m.primary) return m.geometry;
    return monitors.isEmpty() ? QRect() : monitors.first().geometry;
}

}  // namespace platform
