// The main window's commands that open the password window: the button, the
// Commands menu item and the tray popup's item.
#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "windows/password/PasswordDialog.h"

namespace app {
namespace {

// A new window with empty boxes at each opening, gone when it closes.
void ShowPasswordWindow(MainWindow* owner) {
    SoundCue();
    auto* window = new password::PasswordDialog(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->exec();
}

}  // namespace

void MainWindow::Command3_Click() { ShowPasswordWindow(this); }

void MainWindow::cmd_password_Click() { ShowPasswordWindow(this); }

void MainWindow::pop_cmd_pass_Click() { ShowPasswordWindow(this); }

}  // namespace app
