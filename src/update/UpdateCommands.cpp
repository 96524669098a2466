// The main window's commands that open the update window.
#include "app/Form1.h"
#include "app/SoundCue.h"
#include "guard/Steps.h"

namespace app {

void Form1::Command7_Click() { guard::Step([] { SoundCue(); }); }

void Form1::help_update_Click() { guard::Step([] { SoundCue(); }); }

void Form1::pop_cmd_up_Click() { guard::Step([] { SoundCue(); }); }

}  // namespace app
