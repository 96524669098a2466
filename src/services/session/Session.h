#pragma once
// Facts about the user's session that the start-up checks ask for.
#include <QString>
#include <functional>
#include <memory>

namespace platform {

class SessionService {
public:
    virtual ~SessionService() = default;
    // True when another copy of the program runs for this user on this
    // display. The first copy to ask holds the claim for the rest of its life.
    virtual bool previousInstanceRunning() = 0;
    // 0 after a normal boot, 1 when the system was booted into a rescue,
    // emergency or single-user mode (2, a rescue mode with network, is not
    // told apart on this system).
    virtual int cleanBootMode() = 0;
    // Ends the process at once: no window runs its closing steps, nothing is
    // saved.
    virtual void endProgram(int exitCode) = 0;
    // Tells the start that asked for a lock whether the desktop is locked.
    using LockAnswer = std::function<void(bool locked)>;
    // From now on `onLock` runs, in the event loop, each time another start
    // of the program by the same user on this display (ktvr --lock) asks this
    // copy to lock; it calls the answer it is given once the lock is up or
    // has failed. Only for the copy that holds the claim.
    virtual void watchLockRequests(std::function<void(LockAnswer)> onLock) = 0;
    // From now on `onShow` runs, in the event loop, each time another start
    // by the same user on this display asks this copy to show its main
    // window. Only for the copy that holds the claim.
    virtual void watchShowRequests(std::function<void()> onShow) = 0;
    // A second start: asks the running copy to show its main window. False
    // when no copy heard it.
    virtual bool showRunningCopy() = 0;
};

SessionService& session();
// A new instance of the real service (the program uses the one session()).
std::unique_ptr<SessionService> newDesktopSession();
void setSession(SessionService* service);  // nullptr restores the real one

// The X display a DISPLAY value names, spelled one way: ":0.1", "unix:0"
// and "localhost:00" are all ":0".
QString NormalisedDisplay(const QString& display);

// The boot mode told by a kernel command line.
int bootModeFromCommandLine(const QString& cmdline);

}  // namespace platform
