// The main window's commands that open the options window: the button, the
// File menu item and the tray popup's item.
#include <QPushButton>

#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "windows/options/OptionsDialog.h"
#include "windows/options/OptionsState.h"

namespace app {
namespace {

// The window that holds the options state is shown as it stands, unsaved
// changes included; it is created first (its Load runs) when it does not exist.
void ShowOptionsWindow() {
    SoundCue();
    options::OptionsDialog& window = options::OptionsWindow();
    window.Command1->setFocus();
    window.exec();
}

}  // namespace

void MainWindow::Command6_Click() { ShowOptionsWindow(); }

void MainWindow::file_opts_Click() { ShowOptionsWindow(); }

void MainWindow::pop_cmd_opts_Click() { ShowOptionsWindow(); }

}  // namespace app
