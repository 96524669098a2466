// The main window's commands that open the options window: the button, the
// File menu item and the tray popup's item.
#include <QPushButton>

#include "app/Form1.h"
#include "app/SoundCue.h"
#include "options/Form4.h"
#include "options/OptionsState.h"

namespace app {
namespace {

// The window that holds the options state is shown as it stands, unsaved
// changes included; it is created first (its Load runs) when it does not exist.
void ShowOptionsWindow() {
    SoundCue();
    options::Form4& window = options::OptionsWindow();
    window.Command1->setFocus();
    window.exec();
}

}  // namespace

void Form1::Command6_Click() { ShowOptionsWindow(); }

void Form1::file_opts_Click() { ShowOptionsWindow(); }

void Form1::pop_cmd_opts_Click() { ShowOptionsWindow(); }

}  // namespace app
