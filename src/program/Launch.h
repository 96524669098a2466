#pragma once
// What the program's small entry (ktvr) hands to the program proper, which it
// loads after it has started the lock keeper: plain C, no Qt.

struct KtvrLaunch {
    int keeperSocket;          // the program's end of the keeper's socket, or -1
    int keeperPid;             // the keeper, when this process started it, or -1
    int keeperHolding;         // the keeper covers the desktop and holds keyboard and pointer
    int relaunched;            // started by the keeper to take back the lock it holds
    int startLocked;           // straight into the lock screen (--locked)
    const char* program;       // this program's file
    const char* settingsFile;  // the settings file: beside the program, or the user's own
};

// The program proper, in libktvr-program.so beside the program.
extern "C" int ktvr_program_main(int argc, char** argv, const KtvrLaunch* launch);
#define KTVR_PROGRAM_LIBRARY "libktvr-program.so"
#define KTVR_PROGRAM_ENTRY "ktvr_program_main"
