#pragma once
// The login manager (logind) and the program's session in it: the session's
// requests to lock and unlock, the machine's coming sleep, the delay the
// program may put on that sleep, and the session's "locked" flag. Without a
// system bus or a login manager every call does nothing, silently.
#include <functional>
#include <string>

namespace platform {

class LoginSession {
public:
    struct Handlers {
        std::function<void()> lock;                 // the session asks to be locked
        std::function<void()> unlock;               // the session asks to be unlocked
        std::function<void(bool)> prepareForSleep;  // true: about to sleep; false: woken up
    };
    virtual ~LoginSession() = default;
    // From now on the handlers hear the login manager's requests, in the
    // event loop. Only the login manager itself is listened to.
    virtual void watch(Handlers handlers) = 0;
    // Holds (or lets go of) a delay on the machine's sleep, so that the lock
    // can be put up before it sleeps.
    virtual void holdSleepDelay(bool hold) = 0;
    // Tells the login manager whether the session is locked (LockedHint).
    virtual void setLockedHint(bool locked) = 0;
    // The session's type as the login manager knows it ("x11", "wayland",
    // "tty", ...); empty when it cannot tell. Asked once, at the start: it
    // waits for the answer, a second at most.
    virtual std::string sessionType() { return {}; }
};

LoginSession& loginSession();
void setLoginSession(LoginSession* session);  // nullptr restores the real one

}  // namespace platform
