#pragma once
// The program's application object. Every event is delivered as one step that
// no handler of the program takes further: a run-time error or a processor
// fault that leaves a handler is reported with its number and description,
// and the program ends (once the system is unlocked; never while locked).
#include <QApplication>
#include <functional>

#include "services/guard/Steps.h"

namespace app {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // True while the application is asked to quit as a whole (the desktop
    // session ends, or the session manager says so): the close requests that
    // come with it are no user's.
    static bool Quitting();
};

// Runs a handler that does not skip failing steps, outside the event loop
// (start-up); an error leaving it is handled as in the event loop.
void RunUntrapped(const std::function<void()>& handler);

// Reports an error that no handler took and ends the program.
void ReportUntrapped(const guard::RuntimeError& error);

}  // namespace app
