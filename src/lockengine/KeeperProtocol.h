#pragma once
// What the program and its lock keeper say to each other over the socket pair
// the keeper inherits (SOCK_SEQPACKET: one message per packet, and the end of
// either side is seen at once as the end of the stream). Messages are short
// lines of text; numbers are decimal.
//
// program -> keeper
//   "password VALUE"    the stored password the lock is taken with: the
//                       settings file's Xcryptpass value as read to lock, in
//                       UTF-8 (empty: no password). Sent before "hold" and
//                       before the lock is taken, and again to a new keeper.
//                       The keeper keeps it for the whole lock and never
//                       reads the file meanwhile; once it has taken a lock
//                       over from a program that ended, what it kept stands
//                       and a later one is ignored
//   "pong"              the answer to "ping"
//   "cover BASE MASK"   map the cover over the whole screen, under the
//                       program's windows: those whose X resource id has the
//                       program's connection BASE under MASK; sent only once
//                       the program holds keyboard and pointer
//   "hold"              hold keyboard and pointer until handover, and cover
//                       once both are held (not before: another client
//                       holding one would still get the keys)
//   "handover"          the program is about to grab: let go of any grab
//                       and of the cover (but for a lock the keeper keeps
//                       for a program it started again), then answer
//                       "released"
//   "locked GRAB"       the program holds the grabs, made on its window GRAB;
//                       with it goes a copy of the program's X connection
//                       (SCM_RIGHTS), which keeps the program's grabs and
//                       windows in force should the program die, until the
//                       keeper has taken them over
//   "unlocked"          the lock is over: the cover goes, the copy of the
//                       connection is closed; answered with "done"
//   "refused"           from a program the keeper started again into its
//                       lock screen: it cannot lock (its stored password
//                       cannot be read, the grabs are refused, ...) and ends;
//                       the keeper keeps the lock and takes the password
// keeper -> program
//   "hello COVER GRAB"  the keeper is ready; COVER is its cover window, GRAB
//                       the window its own grabs are made on
//   "password VALUE"    to a program it starts again, right after "hello":
//                       the stored password the lock was taken with, which
//                       that program locks with in place of the file's
//   "ping"              a key was pressed while the program holds the lock:
//                       a program that does not answer "pong" within three
//                       seconds is taken as stopped (a program merely busy
//                       answers well within that); the keeper ends it and
//                       takes the lock and the password itself
//   "reconnected COVER GRAB"  while locked, the keeper's X connection was
//                       closed by another client (XKillClient) and made
//                       again: COVER and GRAB are its new windows, in place
//                       of the hello's. The program says again what it says
//                       to a new keeper: "password", "cover", "locked" with a
//                       new copy of its connection, "hold"
//
// A grab ends the moment its window is unmapped. Whoever takes the grabs
// over (the program from the keeper, or the keeper from a program that died)
// holds the X server, unmaps the other's grab window and grabs, then lets the
// server go: no other client is served while nobody holds them.
//   "released", "done"  as above
//
// In a Wayland session the keeper holds the session lock (ext-session-lock-v1)
// and draws the lock screen; the program keeps its lock screen's logic in a
// window never shown, tells the keeper what to draw and hears the keys and
// clicks from it. The compositor keeps the session locked should either
// process die.
// program -> keeper
//   "password VALUE"    as above
//   "hold"              lock the session now with the keeper's own screen
//                       (a locked start); keys go nowhere, but a key press
//                       asks "ping" (one at a time), and a program that does
//                       not answer "pong" within three seconds is ended and
//                       the keeper takes the password itself
//   "screen ..."        the screen model to draw on every output from now on
//                       (lockengine/screen/ScreenModel.h): drawn at once
//                       while the program holds the lock, else kept for its
//                       next "lock" (a held lock shows the keeper's screen
//                       until then); a malformed one is ignored
//   "lock"              take the session lock (if not held already) showing
//                       the last screen; answered "locked" once the
//                       compositor has locked (every output shows its lock
//                       surface), or "refused CODE". While the program holds
//                       the lock, keys and clicks go to it
//   "unlock"            end the lock; answered "unlocked"
//   "pong"              the answer to "ping"
//   "refused"           as above: the keeper keeps the lock and takes the
//                       password
// keeper -> program
//   "hello wayland OFFERED"  first, once the keeper has tried the display:
//                       OFFERED 1 when the compositor offers the session
//                       lock, 0 when it does not or cannot be reached (and
//                       "lock" is then refused)
//   "password VALUE"    as above
//   "locked"            the session is locked
//   "refused CODE"      the lock cannot be had, or the compositor ended it:
//                       kRefused... below
//   "unlocked"          the lock is over
//   "key KEYSYM TEXT"   a key pressed on a lock surface: its XKB keysym, then
//                       the UTF-8 text it types under the modifiers in force
//                       (may be empty); followed by "ping" when none waits
//   "click X Y"         a left-button press on a lock surface, at a point of
//                       the lock screen's design (809 x 609); none outside it
//   "ping"              as above
// When the program's end closes while locked, the lock stays, every output
// shows the keeper's own screen at once and its entry takes the keys; the
// program is started again as above ("hello wayland 1", "password VALUE"),
// and its "lock" is answered "locked" at once and hands it the screen and
// the keys again. Closed while unlocked, the keeper ends.
#include <sys/socket.h>

#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/Wipe.h"

namespace keeper {

// Room for the longest: "password " and a stored value of 254 UTF-16 units,
// at most 762 bytes of UTF-8.
inline constexpr std::size_t kMaxMessage = 1024;

inline constexpr char kPasswordMessage[] = "password ";
inline constexpr char kWaylandHelloOffered[] = "hello wayland 1";
inline constexpr char kWaylandHelloNotOffered[] = "hello wayland 0";

// "password VALUE" into `out`; its length, or 0 when it does not fit.
inline std::size_t PasswordMessage(std::string_view storedUtf8, char* out, std::size_t size) {
    const std::size_t prefix = sizeof kPasswordMessage - 1;
    if (prefix + storedUtf8.size() + 1 > size) return 0;
    std::memcpy(out, kPasswordMessage, prefix);
    if (!storedUtf8.empty()) std::memcpy(out + prefix, storedUtf8.data(), storedUtf8.size());
    out[prefix + storedUtf8.size()] = '\0';
    return prefix + storedUtf8.size();
}

// Sends "password VALUE" as one packet on `socket`, and wipes the message it
// built. False when it does not fit or was not sent whole.
inline bool SendPassword(int socket, std::string_view storedUtf8) {
    char message[kMaxMessage];
    const std::size_t size = PasswordMessage(storedUtf8, message, sizeof message);
    const bool sent = size && socket >= 0 && ::send(socket, message, size, MSG_NOSIGNAL) == ssize_t(size);
    core::Wipe(message, sizeof message);
    return sent;
}

// The value of a "password VALUE" message, or false when `message` is another.
inline bool PasswordInMessage(std::string_view message, std::string_view* storedUtf8) {
    const std::string_view prefix(kPasswordMessage, sizeof kPasswordMessage - 1);
    if (message.substr(0, prefix.size()) != prefix) return false;
    *storedUtf8 = message.substr(prefix.size());
    return true;
}

// A Wayland keeper's answer to "lock": "refused CODE", with these codes.
inline constexpr int kRefusedNoDisplay = 1;      // the compositor cannot be reached
inline constexpr int kRefusedNoSessionLock = 3;  // it offers no ext-session-lock-v1
inline constexpr int kRefusedByCompositor = 4;   // it refused the lock (another locker holds it) or ended it

// The environment variable that hands a socket to a program started by the
// keeper, and the switch that starts it straight into its lock screen.
inline constexpr char kSocketVariable[] = "KTVR_KEEPER_FD";
inline constexpr char kLockedSwitch[] = "--locked";

// The keeper's executable, beside the program.
inline constexpr char kKeeperName[] = "ktvr-keeper";

}  // namespace keeper
