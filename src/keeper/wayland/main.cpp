// ktvr-keeper-wayland: locks a Wayland session (ext-session-lock-v1) and
// holds it with the keeper's own password entry until the password stored
// in SETTINGS_FILE when the lock was taken is typed.
//
// Usage: ktvr-keeper-wayland SETTINGS_FILE
// Exit codes: see keeper/wayland/WaylandLock.h.
#include <sys/prctl.h>

#include <cstdio>

#include "keeper/KeptPassword.h"
#include "keeper/PasswordEntry.h"
#include "keeper/wayland/WaylandLock.h"

int main(int argc, char* argv[]) {
    // It takes the password: no core file and no tracer of the same user.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ktvr-keeper-wayland SETTINGS_FILE\n");
        return keeper::wayland::kUsage;
    }
    // The password is read once, before anything is locked: a file that
    // gives none locks nothing, and the file may change while locked.
    keeper::KeptPassword kept;
    if (!kept.keepFromFile(argv[1])) {
        std::fprintf(stderr, "ktvr-keeper: %s gives no password to lock with; nothing is locked\n", argv[1]);
        return keeper::wayland::kNoPassword;
    }
    keeper::PasswordEntry entry(kept);
    keeper::wayland::WaylandLock lock(entry);
    if (const int refused = lock.connect()) return refused;
    return lock.run();
}
