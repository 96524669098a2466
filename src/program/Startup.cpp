#include "program/Startup.h"

#include <QApplication>

// The pictures are linked in from a static library: register them by hand.
static void initPictures() { Q_INIT_RESOURCE(resources); }

namespace app {
namespace {
bool g_startLocked = false;
}

void SetStartLocked(bool locked) { g_startLocked = locked; }
bool StartLocked() { return g_startLocked; }

void PrepareApplication(QApplication& application) {
    // The name gives the windows their class ("ktvr"). No display name is
    // set: Qt would add it to every window's title, and each title must read
    // exactly as the window gives it.
    application.setApplicationName(QStringLiteral("ktvr"));
    // The program lives in its tray icon: hiding the last window ends nothing.
    application.setQuitOnLastWindowClosed(false);
    initPictures();
}

}  // namespace app
