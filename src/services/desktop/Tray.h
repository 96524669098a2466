#pragma once
// The notification-area icon: the program's one icon, shown and removed by
// the main window, and what the user does to it.
#include <QIcon>
#include <QString>
#include <functional>

class QMenu;

namespace platform {

// What the user did to the icon, as it reaches the main window.
enum class TrayEvent {
    Clicked,        // a single click of the left button
    DoubleClicked,  // a double click, or a desktop's one activation gesture
    MenuRequested,  // the right button released over the icon
};

// An icon of the program, known by the window it belongs to and its number.
struct TrayIcon {
    quintptr window = 0;
    quint32 number = 0;
    QIcon picture;
    QString tip;
};

class TrayService {
public:
    virtual ~TrayService() = default;
    // Shows the icon, or changes the one of the same window and number. False
    // when no notification area took it; the program runs on without one then.
    virtual bool addIcon(const TrayIcon& icon) = 0;
    // Removes the icon of that window and number, if there is one.
    virtual void removeIcon(const TrayIcon& icon) = 0;
    // The icon's popup menu, for trays that draw the menu themselves (a
    // StatusNotifierItem host); elsewhere the program opens it on
    // TrayEvent::MenuRequested.
    virtual void setHostMenu(QMenu* menu) { hostMenu = menu; }
    // Whether a notification area is there now to show the icon: a classic
    // tray (the owner of _NET_SYSTEM_TRAY_Sn) or a StatusNotifierItem host.
    virtual bool available() = 0;
    // Where the icon's events go.
    std::function<void(TrayEvent)> onEvent;
    // Runs, in the event loop, when a notification area may have come or
    // gone; available() tells which.
    std::function<void()> onAvailabilityChanged;
    QMenu* hostMenu = nullptr;
};

TrayService& tray();
void setTray(TrayService* service);  // nullptr restores the real one

}  // namespace platform
