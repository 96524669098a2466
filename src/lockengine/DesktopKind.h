#pragma once
// Whether this session's desktop can be locked through X, decided the one
// way for the program's entry (before Qt is loaded) and for the program.
//
// A Wayland session may run an X server beside it (XWayland) for its older
// programs: grabs taken there hold nothing of the rest of the desktop, and a
// window there shows on no output the compositor does not place it on. Such a
// session is no X11 session, whatever the environment says, and the
// environment may say nothing of it (sudo, env -i, ssh, some session
// managers): the X server itself and the login manager are asked too.
#include <string>

struct xcb_connection_t;

namespace platform {

// What the X server says of itself.
enum class XServer {
    Unreachable,  // none answers on the display
    Plain,        // an X server of its own screens
    XWayland,     // the X server of a Wayland compositor
};

// Every sign of what kind of session this is.
struct SessionSigns {
    std::string waylandDisplay;    // WAYLAND_DISPLAY
    std::string sessionType;       // XDG_SESSION_TYPE
    std::string loginSessionType;  // the login manager's Session.Type; empty when unknown
    XServer server = XServer::Unreachable;
};

// True for an X11 desktop only: a plain X server, and no sign of Wayland in
// the environment or from the login manager. One sign is enough to refuse.
bool LockableThroughX(const SessionSigns& signs);

// The X server on `connection`: XWayland when it offers the XWAYLAND
// extension or names a RandR output XWAYLAND..., as XWayland does.
XServer XServerOn(xcb_connection_t* connection);
// The X server that DISPLAY names, over a connection of its own.
XServer XServerOfDisplay();

// The environment's signs and those of the X server on `connection` (or, with
// none, on a connection of its own to DISPLAY); the login manager's are the
// program's to add.
SessionSigns SessionSignsHere(xcb_connection_t* connection = nullptr);

// WAYLAND_DISPLAY names a display: set, and not empty. Nothing is asked of
// any server.
bool WaylandDisplayNamed();

// A Wayland session the program may lock through its Wayland keeper: not an
// X11 desktop, and WAYLAND_DISPLAY names the compositor's display.
bool WaylandSession(const SessionSigns& signs);
// The same for this process: without a Wayland display named, no X server
// is asked anything.
bool WaylandSession();

// Said when a lock is refused because this session is neither.
inline constexpr char kNoLockableDesktop[] =
    "KTVR locks X11 desktops and Wayland desktops whose display it is told (WAYLAND_DISPLAY), and this "
    "session is neither, so the system was NOT locked.";
// Said when a Wayland compositor offers no session lock.
inline constexpr char kNoSessionLock[] =
    "This Wayland desktop offers no session lock (ext-session-lock-v1): GNOME, KDE Plasma and sway before "
    "1.8 let only their own lockers lock the session. The system was NOT locked.";
// Said when the Wayland lock keeper is missing or did not start.
inline constexpr char kNoWaylandKeeper[] =
    "KTVR's Wayland lock keeper (ktvr-keeper-wayland) is missing or did not start, so the system was NOT "
    "locked.";

}  // namespace platform
