// ktvr: a screen lock for the desktop.
#include <QApplication>

#include "app/Form1.h"
#include "app/Startup.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    app::PrepareApplication(application);
    app::Form1 form;
    form.Form_Load();
    return application.exec();
}
