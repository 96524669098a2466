// ktvr: a screen lock for the desktop.
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "app/Application.h"
#include "app/Form1.h"
#include "app/Startup.h"
#include "keeper/Protocol.h"
#include "platform/EndSignals.h"
#include "platform/LockKeeper.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace {

QtMessageHandler g_qtMessages = nullptr;

// Without a usable X display Qt gives up with advice that does not help
// ("Reinstalling the application may fix this problem") and an abort: say
// what is wrong instead, and end with a plain failure.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && message.contains(QStringLiteral("no Qt platform plugin could be initialized"))) {
        std::fprintf(stderr,
                     "ktvr: no X display could be opened (DISPLAY is \"%s\"). KTVR needs an X11 desktop.\n",
                     qgetenv("DISPLAY").constData());
        std::_Exit(1);
    }
    g_qtMessages(type, context, message);
}

// Before Qt loads: the lock keeper is started, and for a start straight into
// the lock screen it covers the desktop and takes keyboard and pointer at
// once, so that nothing can be reached while Qt starts. The lock screen takes
// them over when it is up.
void startLockKeeper(bool lockedSwitch) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty()) return;
    platform::setProgramFolder(QFileInfo(program).absolutePath());
    // Only for the one copy that will lock: a second copy must be able to
    // show its message, and a safe-mode start its advice.
    const bool hold = (lockedSwitch || (settings::IsSet(settings::ReadSetting(settings::Xchk1)) &&
                                        platform::session().cleanBootMode() == 0)) &&
                      !platform::session().previousInstanceRunning();
    platform::LockKeeper::StartEarly(QFile::encodeName(program).toStdString(),
                                     QFile::encodeName(settings::SettingsFilePath()).toStdString(), hold);
}

}  // namespace

int main(int argc, char* argv[]) {
    g_qtMessages = qInstallMessageHandler(onQtMessage);
    bool lockedSwitch = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], keeper::kLockedSwitch) == 0) lockedSwitch = true;
    startLockKeeper(lockedSwitch);
    app::Application application(argc, argv);
    if (platform::LockKeeper* keeper = platform::LockKeeper::instance()) keeper->watch();
    app::SetStartLocked(lockedSwitch || platform::LockKeeper::Relaunched());
    app::PrepareApplication(application);
    app::Form1 form;
    // SIGTERM and its kind end the program, once it is unlocked.
    platform::WatchEndSignals([&form](int signal) { form.EndRequested(signal); });
    app::RunUntrapped([&form] { form.Form_Load(); });
    return application.exec();
}
