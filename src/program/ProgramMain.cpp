// The program proper: loaded and run by the program's small entry (main.cpp)
// once the lock keeper is started.
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>

#include "program/Application.h"
#include "program/MainWindow.h"
#include "program/Startup.h"
#include "program/Launch.h"
#include "services/desktop/AudioOutput.h"
#include "services/guard/EndSignals.h"
#include "lockengine/LockKeeper.h"
#include "services/settings/ProgramFolder.h"

namespace {

QtMessageHandler g_qtMessages = nullptr;

// Without a usable X display Qt gives up with advice that does not help
// ("Reinstalling the application may fix this problem") and an abort: say
// what is wrong instead, and end with a plain failure.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && message.contains(QStringLiteral("no Qt platform plugin could be initialized"))) {
        std::fprintf(stderr, "ktvr: no X display could be opened (DISPLAY is \"%s\"). KTVR needs an X11 desktop.\n",
                     qgetenv("DISPLAY").constData());
        std::_Exit(1);
    }
    g_qtMessages(type, context, message);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ktvr_program_main(int argc, char** argv,
                                                                        const KtvrLaunch* launch) {
    // No core file and no tracer of the same user may read a password typed
    // here: before anything is typed or read, the process is made
    // non-dumpable (its /proc files become root's, ptrace is refused).
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    g_qtMessages = qInstallMessageHandler(onQtMessage);
    // Without a sound device the sound libraries would fill the terminal.
    platform::QuietSoundLibraries();
    if (launch->keeperSocket >= 0)
        platform::LockKeeper::Adopt(launch->keeperSocket, launch->keeperPid, launch->keeperHolding != 0,
                                    launch->relaunched != 0, launch->program, launch->settingsFile);
    app::Application application(argc, argv);
    // The settings and reports go where the entry decided, beside the
    // program or in the user's own folder.
    if (launch->settingsFile && *launch->settingsFile)
        platform::setUserFolder(QFileInfo(QFile::decodeName(launch->settingsFile)).absolutePath());
    if (platform::LockKeeper* keeper = platform::LockKeeper::instance()) keeper->watch();
    app::SetStartLocked(launch->startLocked != 0);
    app::PrepareApplication(application);
    app::MainWindow form;
    // SIGTERM and its kind end the program, once it is unlocked.
    platform::WatchEndSignals([&form](int signal) { form.EndRequested(signal); });
    app::RunUntrapped([&form] { form.load(); });
    return application.exec();
}
