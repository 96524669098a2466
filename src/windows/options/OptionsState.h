#pragma once
// The options state: the three option flags and the password seconds while the
// program runs. The options window's controls hold it; that window is created
// hidden on first use and again on the first use after it was closed.
#include <functional>

namespace options {

class OptionsDialog;

// Makes a new options window, owned and connected by whoever set it (the
// main window); without one the window has no owner.
using OptionsWindowMaker = std::function<OptionsDialog*()>;
void SetOptionsWindowMaker(OptionsWindowMaker maker);

// The options window, created hidden (its Load runs) when it does not exist.
OptionsDialog& OptionsWindow();
bool OptionsWindowExists();
// The options window is closing: the next use of the options state creates a
// new one, even before the old one is gone.
void OptionsWindowClosing(OptionsDialog* window);

// The Sound Effects box, as every sound cue reads it.
bool SoundEffectsChecked();

}  // namespace options
