// The main window's commands that open the update window: the button, the
// Help menu item and the tray popup's item. None of them touches the status
// line.
#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "services/guard/Steps.h"
#include "windows/update/UpdateDialog.h"

namespace app {
namespace {

// A new window at each opening, gone when it closes.
void ShowUpdateWindow(MainWindow* owner) {
    guard::Step([] { SoundCue(); });
    guard::Step([owner] {
        auto* window = new update::UpdateDialog(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->exec();
    });
}

}  // namespace

void MainWindow::Command7_Click() { ShowUpdateWindow(this); }

void MainWindow::help_update_Click() { ShowUpdateWindow(this); }

void MainWindow::pop_cmd_up_Click() { ShowUpdateWindow(this); }

}  // namespace app
