// The main window's commands that open the options window: the button, the
// File menu item and the tray popup's item.
#include <QLabel>
#include <QPushButton>

#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "windows/options/OptionsDialog.h"

namespace app {
namespace {

// A new window at each opening, showing the running options as they stand
// (unsaved changes included), reporting to the status line; gone when it closes.
void ShowOptionsWindow(MainWindow* owner) {
    SoundCue();
    auto* window = new options::OptionsDialog(owner);
    QObject::connect(window, &options::OptionsDialog::statusText, owner->Label3, &QLabel::setText);
    window->closeButton->setFocus();
    window->exec();
}

}  // namespace

void MainWindow::Command6_Click() { ShowOptionsWindow(this); }

void MainWindow::file_opts_Click() { ShowOptionsWindow(this); }

void MainWindow::pop_cmd_opts_Click() { ShowOptionsWindow(this); }

}  // namespace app
