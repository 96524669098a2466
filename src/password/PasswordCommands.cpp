// The main window's commands that open the password window: the button, the
// Commands menu item and the tray popup's item.
#include "app/Form1.h"
#include "app/SoundCue.h"
#include "password/Form2.h"

namespace app {
namespace {

// A new window with empty boxes at each opening, gone when it closes.
void ShowPasswordWindow(Form1* owner) {
    SoundCue();
    auto* window = new password::Form2(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->exec();
}

}  // namespace

void Form1::Command3_Click() { ShowPasswordWindow(this); }

void Form1::cmd_password_Click() { ShowPasswordWindow(this); }

void Form1::pop_cmd_pass_Click() { ShowPasswordWindow(this); }

}  // namespace app
