#include "services/desktop/Tray.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMap>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPair>  // for the icon's key: window and number
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace platform {
namespace {

// Whether the desktop shows icons as StatusNotifierItems (KDE Plasma, GNOME
// with the AppIndicator extension): Qt then hands the icon to the desktop over
// D-Bus, and the desktop draws its menu. Asked the way Qt asks, once.
bool desktopDrawsTrayMenus() {
    static const bool sni = [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return false;
        QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                               QStringLiteral("/StatusNotifierWatcher"),
                               QStringLiteral("org.kde.StatusNotifierWatcher"), bus);
        return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
    }();
    return sni;
}

class QtTray final : public TrayService, public QObject {
public:
    bool addIcon(const TrayIcon& data) override {
        QSystemTrayIcon*& icon = icons_[Key{data.window, data.number}];
        if (!icon) icon = newIcon();
        icon->setIcon(data.picture);
        icon->setToolTip(data.tip);
        // Shown even with no tray running yet: Qt docks the icon when a tray
        // appears (at a login, often after the program) and again whenever
        // the tray is restarted.
        icon->show();
        return true;
    }

    void removeIcon(const TrayIcon& data) override { delete icons_.take(Key{data.window, data.number}); }

    void setHostMenu(QMenu* menu) override {
        hostMenu = menu;
        for (QSystemTrayIcon* icon : std::as_const(icons_)) icon->setContextMenu(menu);
    }

    // Asked as Qt asks before it shows an icon: a StatusNotifierItem host on
    // the session bus, else the X screen's tray selection.
    bool available() override { return QSystemTrayIcon::isSystemTrayAvailable(); }

protected:
    // In a classic (XEmbed) tray the icon is a small window of Qt's, which
    // reports the right button on its press. The press is kept from it, so
    // that the menu opens when the button is released over the icon.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        if (!watched->inherits("QSystemTrayIconSys")) return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton) return false;
        if (type == QEvent::MouseButtonRelease) deliverLater(TrayEvent::MenuRequested);
        return true;
    }

private:
    // Hears of trays that come and go: the X connection tells when the tray
    // selection's owner changes or its window goes (Qt follows the same news
    // to dock its icon again), the session bus when the StatusNotifierWatcher
    // comes or goes, or a host registers with it or leaves it. Each bit of
    // news is passed on once the event loop turns.
    void watchTrays() {
        changed_ = new QTimer(this);
        changed_->setSingleShot(true);
        changed_->setInterval(0);
        QObject::connect(changed_, &QTimer::timeout, this, [this] {
            if (onAvailabilityChanged) onAvailabilityChanged();
        });
        const QMetaMethod restart = changed_->metaObject()->method(changed_->metaObject()->indexOfSlot("start()"));
        // The platform's native interface is a QObject (its one base) whose
        // class is not among Qt's public headers: its signal is found by name.
        if (auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface())) {
            const int signal = native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)");
            if (signal >= 0) QObject::connect(native, native->metaObject()->method(signal), changed_, restart);
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        auto* services = new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        QObject::connect(services, &QDBusServiceWatcher::serviceOwnerChanged, changed_, [this] { changed_->start(); });
        for (const char* news : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, QLatin1String(news), changed_,
                        SLOT(start()));
    }

    QSystemTrayIcon* newIcon() {
        if (!filtering_) {
            qApp->installEventFilter(this);
            filtering_ = true;
            watchTrays();
        }
        // Decided as Qt decides how to show the icon: when it is made.
        desktopDrawsTrayMenus();
        auto* icon = new QSystemTrayIcon;
        // Over D-Bus the desktop draws the menu; in a classic tray the
        // right press never reaches Qt, so it does not open this menu itself.
        if (hostMenu) icon->setContextMenu(hostMenu);
        QObject::connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            switch (why) {
                case QSystemTrayIcon::DoubleClick: deliverLater(TrayEvent::DoubleClicked); break;
                // Only a desktop that draws the menu asks for it this way.
                case QSystemTrayIcon::Context: deliverLater(TrayEvent::MenuRequested); break;
                // A classic tray reports a left press; a D-Bus desktop its
                // one activation gesture (a left click), which has no double
                // click: it brings the window back there.
                case QSystemTrayIcon::Trigger:
                    deliverLater(desktopDrawsTrayMenus() ? TrayEvent::DoubleClicked : TrayEvent::Clicked);
                    break;
                default: break;
            }
        });
        return icon;
    }

    // Events reach the program after the tray's own event has been handled:
    // the popup menu then opens with no mouse button held on the icon.
    void deliverLater(TrayEvent event) {
        QMetaObject::invokeMethod(
            this,
            [this, event] {
                if (onEvent) onEvent(event);
            },
            Qt::QueuedConnection);
    }

    using Key = QPair<quintptr, quint32>;
    QMap<Key, QSystemTrayIcon*> icons_;
    bool filtering_ = false;
    QTimer* changed_ = nullptr;
};

TrayService* g_tray = nullptr;

}  // namespace

TrayService& tray() {
    static QtTray* real = new QtTray;  // lives as long as the process, like the icon
    return g_tray ? *g_tray : *real;
}

void setTray(TrayService* service) { g_tray = service; }

}  // namespace platform
