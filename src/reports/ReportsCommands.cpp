// The main window's commands that open the reports window: the button, the
// Commands menu item and the tray popup's item.
#include "app/Form1.h"
#include "app/SoundCue.h"
#include "guard/Steps.h"
#include "reports/Form5.h"

namespace app {
namespace {

// A new window at each opening, gone when it closes.
void ShowReportsWindow(Form1* owner) {
    guard::Step([] { SoundCue(); });
    guard::Step([owner] {
        auto* window = new reports::Form5(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->exec();
    });
}

}  // namespace

void Form1::Command4_Click() { ShowReportsWindow(this); }

void Form1::cmd_reports_Click() { ShowReportsWindow(this); }

void Form1::pop_cmd_rpts_Click() { ShowReportsWindow(this); }

}  // namespace app
