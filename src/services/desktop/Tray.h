#pragma once
// The notification-area icon, driven by one record as the main window fills it.
#include <QIcon>
#include <QString>
#include <array>
#include <functional>

class QMenu;

namespace platform {

enum NotifyMessage : int { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };
enum NotifyFlags : quint32 { NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4 };
// Mouse events of the icon, as they reach the main window.
enum TrayEvent : int { WM_MOUSEMOVE = 512, WM_LBUTTONUP = 514, WM_LBUTTONDBLCLK = 515, WM_RBUTTONUP = 517 };

struct NotifyIconData {
    quint32 cbSize = 0;
    quintptr hWnd = 0;  // the window that receives the icon's events
    quint32 uID = 0;
    quint32 uFlags = 0;
    quint32 uCallbackMessage = 0;
    QIcon hIcon;
    std::array<char, 64> szTip{};  // 8-bit text, ended by a NUL
};

// The record's size as the tray protocol counts it.
inline constexpr quint32 kNotifyIconDataSize = 88;

class TrayService {
public:
    virtual ~TrayService() = default;
    // Adds, changes or removes the icon named by hWnd and uID. False when no
    // notification area took it; the program runs on without an icon then.
    virtual bool notifyIcon(int message, const NotifyIconData& data) = 0;
    // The icon's popup menu, for trays that draw the menu themselves (a
    // StatusNotifierItem host); elsewhere the program opens it on a right
    // click (WM_RBUTTONUP).
    virtual void setHostMenu(QMenu* menu) { hostMenu = menu; }
    // Where the icon's mouse events go (one of TrayEvent).
    std::function<void(int)> onEvent;
    QMenu* hostMenu = nullptr;
};

TrayService& tray();
void setTray(TrayService* service);  // nullptr restores the real one

}  // namespace platform
