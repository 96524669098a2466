#pragma once
// Signals that ask the program to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT, and a
// fault signal sent by another process) are not acted on inside the signal
// handler: the handler only writes the signal's number to a pipe, and the
// program decides in its event loop, where it knows whether it is locked.
#include <functional>

namespace platform {

// From now on, each end request reaches `onRequest` in the event loop, with
// the signal's number. A QCoreApplication must exist.
void WatchEndSignals(std::function<void(int)> onRequest);
// Back to the system's default handling of those signals.
void StopWatchingEndSignals();

// Async-signal-safe: hands `signal` to the watcher. False when nothing
// watches (the caller then gives the signal its default handling).
bool RequestEndFromSignal(int signal);

}  // namespace platform
