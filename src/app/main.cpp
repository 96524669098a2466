// ktvr: a screen lock for the desktop.
#include "app/Application.h"
#include "app/Form1.h"
#include "app/Startup.h"
#include "platform/EndSignals.h"

int main(int argc, char* argv[]) {
    app::Application application(argc, argv);
    app::PrepareApplication(application);
    app::Form1 form;
    // SIGTERM and its kind end the program, once it is unlocked.
    platform::WatchEndSignals([&form](int signal) { form.EndRequested(signal); });
    app::RunUntrapped([&form] { form.Form_Load(); });
    return application.exec();
}
