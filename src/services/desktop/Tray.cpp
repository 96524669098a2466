#include "services/desktop/Tray.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QPair>  // for the icon's key: window and number
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>  // for QNativeInterface::QX11Application

#include <xcb/xcb.h>

#include <cstdlib>

#include "core/x11/SelectionWatch.h"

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

class QtTray final : public TrayService, public QObject, public QAbstractNativeEventFilter {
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
    // Hears of trays that come and go. On X: the screen's tray selection gets
    // a new owner, or its owner's window or client goes (XFixes news, read
    // from Qt's own connection; Qt docks its icon again on its own), and the
    // owner's window is destroyed: Qt, whose answer available() passes on,
    // forgets the tray only then, which may be after the news of the owner's
    // end. On the session bus: the StatusNotifierWatcher comes or goes, or a
    // host registers with it or leaves it. Each bit of news is passed on once
    // the event loop turns.
    void watchTrays() {
        changed_ = new QTimer(this);
        changed_->setSingleShot(true);
        changed_->setInterval(0);
        QObject::connect(changed_, &QTimer::timeout, this, [this] {
            if (onAvailabilityChanged) onAvailabilityChanged();
        });
        watchTraySelection();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        auto* services = new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        QObject::connect(services, &QDBusServiceWatcher::serviceOwnerChanged, changed_, [this] { changed_->start(); });
        for (const char* news : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, QLatin1String(news), changed_,
                        SLOT(start()));
    }

    // _NET_SYSTEM_TRAY_Sn of the screen Qt shows its windows on: the one the
    // display's name gives, as Qt opens it.
    void watchTraySelection() {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c || !traySelection_.open(c)) return;
        const QByteArray display = qgetenv("DISPLAY");
        int screenNumber = 0;
        char* host = nullptr;
        int displayNumber = 0;
        if (xcb_parse_display(display.constData(), &host, &displayNumber, &screenNumber)) std::free(host);
        xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && screen.rem > 1; ++i) xcb_screen_next(&screen);
        const xcb_atom_t selection = core::x11::ScreenSelectionAtom(c, "_NET_SYSTEM_TRAY_S", screenNumber);
        if (selection == XCB_NONE) return;
        traySelection_.watch(screen.data->root, selection, true);
        trayWindow_ = core::x11::SelectionOwner(c, selection);
        xcb_flush(c);
        qApp->installNativeEventFilter(this);
    }

    // Qt's events pass through, each one still Qt's to handle: news passed on
    // from here reaches the program once Qt has dealt with the event too.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        bool owned = false;
        xcb_window_t owner = XCB_NONE;
        if (traySelection_.ownerChanged(event, &owned, &owner)) {
            if (owned) trayWindow_ = owner;
            changed_->start();
        } else if ((event->response_type & ~0x80) == XCB_DESTROY_NOTIFY && trayWindow_ != XCB_NONE &&
                   reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == trayWindow_) {
            trayWindow_ = XCB_NONE;
            changed_->start();
        }
        return false;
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
    core::x11::SelectionWatch traySelection_;
    xcb_window_t trayWindow_ = XCB_NONE;  // the tray selection's last owner
};

TrayService* g_tray = nullptr;

}  // namespace

TrayService& tray() {
    static QtTray* real = new QtTray;  // lives as long as the process, like the icon
    return g_tray ? *g_tray : *real;
}

void setTray(TrayService* service) { g_tray = service; }

}  // namespace platform
