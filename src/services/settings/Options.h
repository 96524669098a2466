#pragma once
// The user's options while the program runs: lock at start-up, start with the
// session, sound effects and the seconds to type the password. They are read
// from the settings file at their first use; the options window shows them,
// changes them as the user clicks (the sound cue follows an unsaved change at
// once) and saves them. A window closed without saving forgets them, so that
// their next use reads the file again.
#include <QString>

namespace settings {

struct Options {
    bool lockAtStart = false;       // Xchk1
    bool startWithSession = false;  // Xchk2
    bool soundEffects = false;      // Xchk3
    QString passwordSeconds;        // Xtimepass, as typed: the lock screen makes a number of it

    // The options as the settings file holds them; a flag is on only when it
    // reads exactly "True".
    static Options read();
};

// The running options, read from the settings file when they are not held.
// Reading them also looks for the start-up list that a save changes; the
// options are in place before that search, which may let other handlers run.
Options& options();
// Drops the running options, unsaved changes included: the next use reads
// the settings file again.
void forgetOptions();

}  // namespace settings
