// The main window's commands that open the update window: the button, the
// Help menu item and the tray popup's item. None of them touches the status
// line.
#include "app/Form1.h"
#include "app/SoundCue.h"
#include "guard/Steps.h"
#include "update/Form7.h"

namespace app {
namespace {

// A new window at each opening, gone when it closes.
void ShowUpdateWindow(Form1* owner) {
    guard::Step([] { SoundCue(); });
    guard::Step([owner] {
        auto* window = new update::Form7(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->exec();
    });
}

}  // namespace

void Form1::Command7_Click() { ShowUpdateWindow(this); }

void Form1::help_update_Click() { ShowUpdateWindow(this); }

void Form1::pop_cmd_up_Click() { ShowUpdateWindow(this); }

}  // namespace app
