#pragma once
// The session's Unlock, heard by the keeper while it holds a lock on its own.
//
// When the program cannot come back, the keeper's own entry is the only way
// in; with a password nobody knows (a stored hash changed by hand, a settings
// file the entry cannot read) the owner would be shut out. The login manager
// (logind, on the system bus) offers the way out the program honours too:
// `loginctl unlock-session` from another terminal or over ssh, which logind
// allows to an administrator and to the session's own user, never to anyone
// at the locked screen. Only a signal from the present owner of
// org.freedesktop.login1, on this session's own object, counts.
//
// Every call is asynchronous and runs from the keeper's poll loop: a slow or
// missing login manager never holds up the keeper's grabs and keys. Without a
// system bus nothing is listened to, and nothing is said.
#include <systemd/sd-bus.h>  // for sd_bus, sd_bus_message

#include <cstdint>
#include <string>

namespace keeper {

class SessionUnlock {
public:
    SessionUnlock() = default;
    ~SessionUnlock();
    SessionUnlock(const SessionUnlock&) = delete;
    SessionUnlock& operator=(const SessionUnlock&) = delete;

    // Connects to the system bus and looks for the session (XDG_SESSION_ID,
    // else the one this process belongs to). False without a bus.
    bool start();

    // For poll(): the bus's socket (-1 when there is none), what to wait for
    // on it, and how long at most (-1: no limit).
    int fd() const;
    short events() const;
    int timeoutMs() const;

    // Handles whatever the bus has sent. True once the login manager has
    // asked this session to unlock.
    bool process();

private:
    static int onOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*);
    static int onOwner(sd_bus_message* m, void* self, sd_bus_error*);
    static int onSession(sd_bus_message* m, void* self, sd_bus_error*);
    static int onUnlock(sd_bus_message* m, void* self, sd_bus_error*);
    void close();

    sd_bus* bus_ = nullptr;
    std::string owner_;    // the login manager's unique name on the bus
    std::string session_;  // this session's object path
    bool unlock_ = false;
};

}  // namespace keeper
