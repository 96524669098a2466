/*
 * Turns add, change and delete messages into QSystemTrayIcon objects, one for each pair of window
 * and number, and reports clicks on them through onEvent as mouse message codes. A change needs an
 * earlier add with the same key; a second add updates the icon already there.
 */
#include "platform/Tray.h"

#include <QMap>
#include <QPair>  // for the icon's key: window and number
#include <QSystemTrayIcon>

#include "platform/AnsiCodePage.h"

namespace platform {
namespace {

class QtTray final : public TrayService {
public:
    bool notifyIcon(int message, const NotifyIconData& data) override {
        const Key key{data.hWnd, data.uID};
        if (message == NIM_DELETE) {
            // For an unknown key take gives null, and deleting null does nothing, so removing an
            // absent icon succeeds too.
            delete icons_.take(key);
            return true;
        }
        if (!QSystemTrayIcon::isSystemTrayAvailable() && message == NIM_ADD) return false;
        QSystemTrayIcon*& icon = icons_[key];
        if (!icon) {
            if (message != NIM_ADD) return false;
            icon = new QSystemTrayIcon;
            QObject::connect(icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason why) {
                if (!onEvent) return;
                if (why == QSystemTrayIcon::DoubleClick) onEvent(WM_LBUTTONDBLCLK);
                else if (why == QSystemTrayIcon::Context) onEvent(WM_RBUTTONUP);
                else if (why == QSystemTrayIcon::Trigger) onEvent(WM_LBUTTONUP);
            });
        }
        if (data.uFlags & NIF_ICON) icon->setIcon(data.hIcon);
        if (data.uFlags & NIF_TIP) {
            // The tip ends at its first NUL, or at the end of the array when there is none: "abc",
            // NUL, "xy" gives 3 bytes.
            const auto end = std::find(data.szTip.begin(), data.szTip.end(), '\0');
            icon->setToolTip(fromAnsi(QByteArray(data.szTip.data(), int(end - data.szTip.begin()))));
        }
        icon->show();
        return true;
    }

private:
    using Key = QPair<quintptr, quint32>;
    QMap<Key, QSystemTrayIcon*> icons_;
};

TrayService* g_tray = nullptr;

}  // namespace

TrayService& tray() {
    static QtTray* real = new QtTray;  // lives as long as the process, like the icon
    return g_tray ? *g_tray : *real;
}

void setTray(TrayService* service) { g_tray = service; }

}  // namespace platform
