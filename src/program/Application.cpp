#include "program/Application.h"

#include "windows/common/MessageBoxWindow.h"

#include <cstdio>

#include "program/MainWindow.h"
#include "services/runtime/MessageBox.h"
#include "services/session/Session.h"

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { platform::InstallMessageBoxWindows(); }

namespace {
bool g_quitting = false;
}

bool Application::Quitting() { return g_quitting; }

bool Application::notify(QObject* receiver, QEvent* event) {
    // Qt closes every window when asked to quit; that request is no user's.
    const bool quit = receiver == this && event->type() == QEvent::Quit;
    // Quitting would end every event loop, the lock screen's included: a
    // locked program refuses, whoever asks.
    if (quit && MainWindow::Locked()) {
        std::fprintf(stderr, "ktvr: asked to quit while locked; refused.\n");
        event->ignore();
        return true;
    }
    const bool wasQuitting = g_quitting;
    if (quit) g_quitting = true;
    bool result = false;
    if (std::optional<guard::RuntimeError> error = guard::Try([&] { result = QApplication::notify(receiver, event); }))
        ReportUntrapped(*error);
    if (quit) g_quitting = wasQuitting;
    return result;
}

void RunUntrapped(const std::function<void()>& handler) {
    if (std::optional<guard::RuntimeError> error = guard::Try(handler)) ReportUntrapped(*error);
}

void ReportUntrapped(const guard::RuntimeError& error) {
    std::fprintf(stderr, "ktvr: run-time error %d (%s): %s\n", error.Number, qPrintable(error.Source),
                 qPrintable(error.Description));
    // The report itself may fail too; nothing of that may leave here.
    guard::Try([&error] {
        platform::MsgBox(QStringLiteral("Run-time error '%1':\n\n%2").arg(error.Number).arg(error.Description),
                         platform::IconCritical, platform::kProgramTitle);
    });
    if (MainWindow* main = MainWindow::instance()) main->EndProgram(1);
    else platform::session().endProgram(1);
}

}  // namespace app
