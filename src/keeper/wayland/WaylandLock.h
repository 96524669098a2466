#pragma once
// The keeper as a Wayland session's lock client (ext-session-lock-v1): it
// asks the compositor for the lock, gives every output a lock surface (and
// each output that comes while locked, at once), draws the lock screen on
// each at the output's size and scale, and reads the seat's keyboard into
// the keeper's password entry. The compositor itself hides everything else,
// sends input only to the lock surfaces and keeps the session locked should
// this process die; the right password ends the lock.
#include <cstdint>
#include <map>
#include <memory>

#include "keeper/PasswordEntry.h"
#include "keeper/wayland/OutputBook.h"
#include "keeper/wayland/ScreenModel.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_keyboard;
struct wl_output;
struct wl_surface;
struct ext_session_lock_manager_v1;
struct ext_session_lock_v1;
struct ext_session_lock_surface_v1;

namespace keeper::wayland {

// How the Wayland lock ended.
enum ExitCode {
    kUnlocked = 0,
    kFailed = 1,  // no display, or the compositor went away
    kUsage = 2,
    kNoLockProtocol = 3,  // the compositor offers no ext-session-lock-v1
    kLockRefused = 4,     // the compositor refused the lock or ended it
    kNoPassword = 5,      // the settings file gives no password to lock with
};

class WaylandLock {
public:
    explicit WaylandLock(PasswordEntry& entry);
    ~WaylandLock();
    WaylandLock(const WaylandLock&) = delete;
    WaylandLock& operator=(const WaylandLock&) = delete;

    // Connects to the display of $WAYLAND_DISPLAY and learns its globals.
    // kUnlocked (0) when it may lock, else why not.
    int connect();
    // Locks, holds the lock until the right password, and unlocks: the exit code.
    int run();

    // What the compositor calls back (public for the listener tables).
    struct Link;
    void global(std::uint32_t name, const char* interface, std::uint32_t version);
    void globalRemoved(std::uint32_t name);
    void outputScale(Link* link, std::int32_t scale);
    void configured(Link* link, std::uint32_t serial, std::uint32_t width, std::uint32_t height);
    void locked();
    void finished();
    void seatCapabilities(std::uint32_t capabilities);
    void keymap(std::uint32_t format, int fd, std::uint32_t size);
    void key(std::uint32_t key, std::uint32_t state);
    void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);

private:
    void addSurface(Link* link);
    void draw(Link* link);
    void drawAll();
    void unlock();

    PasswordEntry& entry_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    ext_session_lock_manager_v1* manager_ = nullptr;
    ext_session_lock_v1* lock_ = nullptr;
    OutputBook book_;
    std::map<std::uint32_t, std::unique_ptr<Link>> links_;
    Shade shade_ = Shade::Calm;
    bool locked_ = false;
    int exitCode_ = -1;  // set once the lock is over
};

}  // namespace keeper::wayland
