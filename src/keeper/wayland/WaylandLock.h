#pragma once
// The keeper as a Wayland session's lock client (ext-session-lock-v1): it
// asks the compositor for the lock, gives every output a lock surface (and
// each output that comes while locked, at once), draws the screen model it
// is given on each at the output's size and scale, and hands on the seat's
// keys and left clicks on the lock surfaces. The compositor itself hides
// everything else, sends input only to the lock surfaces and keeps the
// session locked should this process die; only an unlock asked for ends the
// lock. What the keys mean (the keeper's own password entry, or the
// program's lock screen) is the caller's.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "keeper/PasswordEntry.h"
#include "keeper/wayland/OutputBook.h"
#include "keeper/screen/OwnScreen.h"
#include "keeper/screen/Placement.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_keyboard;
struct wl_pointer;
struct wl_output;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct ext_session_lock_manager_v1;
struct ext_session_lock_v1;
struct ext_session_lock_surface_v1;

namespace keeper::wayland {

using screen::ScreenModel;
using screen::Shade;

// How the Wayland lock ended, or why it could not be taken.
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
    // What the lock hears, from the compositor's events.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The compositor has locked the session (every output shows its lock surface).
        virtual void lockLocked() = 0;
        // The compositor refused the lock, or ended it.
        virtual void lockFinished() = 0;
        // A key on a lock surface: its XKB keycode, whether pressed, and for
        // a press its keysym and the UTF-8 text it types under the
        // modifiers in force (may be empty).
        virtual void keyOnLock(std::uint32_t keycode, bool press, std::uint32_t keysym, const std::string& text) = 0;
        // A left-button press on a lock surface, at a point of the design.
        virtual void clickOnLock(int x, int y) = 0;
    };

    // `entry` gets the seat's keymap and modifiers as they come.
    WaylandLock(PasswordEntry& entry, Listener& listener);
    ~WaylandLock();
    WaylandLock(const WaylandLock&) = delete;
    WaylandLock& operator=(const WaylandLock&) = delete;

    // Connects to the display of $WAYLAND_DISPLAY and learns its globals.
    // kUnlocked (0) when it may lock, else why not.
    int connect();
    // Asks for the lock (once: asked again, nothing changes), showing the
    // model last shown.
    void lock();
    // Ends the lock asked for, and waits until the compositor has the unlock.
    void unlock();
    // The lock asked for and not ended (locked or on its way).
    bool lockAsked() const { return lock_ != nullptr; }
    // The compositor has said the session is locked.
    bool locked() const { return locked_; }
    // What every lock surface shows from now on: drawn at once on those
    // there are, and on every one made later.
    void show(const ScreenModel& model);

    // The display's socket, for poll(): call beforePoll() just before
    // polling, and afterPoll() with what poll() saw on it just after. Both
    // false once the display is gone.
    int fd() const;
    bool beforePoll();
    bool afterPoll(short revents);

    // What the compositor calls back (public for the listener tables).
    struct Link;
    void global(std::uint32_t name, const char* interface, std::uint32_t version);
    void globalRemoved(std::uint32_t name);
    void outputScale(Link* link, std::int32_t scale);
    void configured(Link* link, std::uint32_t serial, std::uint32_t width, std::uint32_t height);
    void lockedEvent();
    void finishedEvent();
    void seatCapabilities(std::uint32_t capabilities);
    void keymap(std::uint32_t format, int fd, std::uint32_t size);
    void key(std::uint32_t key, std::uint32_t state);
    void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    void pointerEnter(wl_surface* surface, double x, double y);
    void pointerLeave();
    void pointerMotion(double x, double y);
    void pointerButton(std::uint32_t button, std::uint32_t state);

private:
    void addSurface(Link* link);
    void draw(Link* link);
    void drawAll();
    void dropKeymap();

    PasswordEntry& entry_;
    Listener& listener_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    ext_session_lock_manager_v1* manager_ = nullptr;
    ext_session_lock_v1* lock_ = nullptr;
    OutputBook book_;
    std::map<std::uint32_t, std::unique_ptr<Link>> links_;
    ScreenModel model_;
    bool locked_ = false;
    bool reading_ = false;  // a read prepared before poll()
    // The seat's keymap, for the keysyms and texts handed on.
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    // The lock surface under the pointer, and where on it (logical pixels).
    wl_surface* pointerSurface_ = nullptr;
    double pointerX_ = 0, pointerY_ = 0;
};

}  // namespace keeper::wayland
