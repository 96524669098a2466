#pragma once
// The options state: the three option flags and the password seconds while the
// program runs. The options window's controls hold it; that window is created
// hidden on first use and again on the first use after it was closed.
namespace options {

class Form4;

// The options window, created hidden (its Load runs) when it does not exist.
Form4& OptionsWindow();
bool OptionsWindowExists();
// The options window is closing: the next use of the options state creates a
// new one, even before the old one is gone.
void OptionsWindowClosing(Form4* window);

// The Sound Effects box, as every sound cue reads it.
bool SoundEffectsChecked();

}  // namespace options
