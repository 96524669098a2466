#pragma once
// What a keeper does for a program that ended while locked, whichever
// desktop it keeps: start the program again straight into its lock screen,
// and clear the session's locked hint once the lock is over.
#include <sys/types.h>

namespace keeper {

// Starts PROGRAM --locked, handed its end of a new socket pair in
// KTVR_KEEPER_FD. Its process id, with the keeper's end in `socket`; -1 when
// it could not be started (nothing is left open then).
pid_t StartProgramLocked(const char* program, int* socket);

// Takes the keeper out of the program's process group and terminal (a
// Ctrl+C or a hang-up meant for the program is not one for the keeper),
// ignores SIGPIPE, and blocks the signals a keeper answers (a child's end,
// the requests to end) for the signalfd it returns.
int DetachFromProgram();

// The session no longer shows as locked. Best effort: without logind nothing
// needs telling. "auto" is the caller's own session.
void ClearLockedHint();

}  // namespace keeper
