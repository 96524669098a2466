// The main window's commands that open the reports window: the button, the
// Commands menu item and the tray popup's item.
#include "program/MainWindow.h"
#include "windows/common/SoundCue.h"
#include "services/guard/Steps.h"
#include "windows/reports/ReportsDialog.h"

namespace app {
namespace {

// A new window at each opening, gone when it closes.
void ShowReportsWindow(MainWindow* owner) {
    guard::Step([] { SoundCue(); });
    guard::Step([owner] {
        auto* window = new reports::ReportsDialog(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->exec();
    });
}

}  // namespace

void MainWindow::Command4_Click() { ShowReportsWindow(this); }

void MainWindow::cmd_reports_Click() { ShowReportsWindow(this); }

void MainWindow::pop_cmd_rpts_Click() { ShowReportsWindow(this); }

}  // namespace app
