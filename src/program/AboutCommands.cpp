// The main window's commands that open the About box: the button, the Help
// menu item and the tray popup's item. The status line announces the box.
#include <QLabel>

#include "windows/about/AboutDialog.h"
#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "services/guard/Steps.h"

namespace app {
namespace {

void ShowAboutBox(MainWindow* owner) {
    using guard::Step;
    Step([] { SoundCue(); });
    Step([owner] { owner->Label3->setText(QStringLiteral("Launching 'About' Screen...")); });
    Step([owner] {
        auto* box = new about::AboutDialog(owner);
        QObject::connect(box, &about::AboutDialog::statusText, owner->Label3, &QLabel::setText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->exec();
    });
}

}  // namespace

void MainWindow::Command5_Click() { ShowAboutBox(this); }

void MainWindow::hlp_abt_Click() { ShowAboutBox(this); }

void MainWindow::pop_hlp_abt_Click() { ShowAboutBox(this); }

}  // namespace app
