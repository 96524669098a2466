#pragma once
// Asking the running copy to lock, from the command line (ktvr --lock), or to
// show its main window (a second start): a Unix socket in the user's runtime
// folder, one per user and display like the claim file. The running copy
// listens on it; a client connects, sends one fixed command and reads the
// answer. Plain C++: the program's entry uses it before Qt is loaded.
#include <string>

namespace platform {

// The two commands, and the running copy's answers: done (locked, or the
// window shown), or the lock could not be taken.
inline constexpr char kLockCommand[] = "lock\n";
inline constexpr char kShowCommand[] = "show\n";
inline constexpr char kLockAnswer[] = "ok\n";
inline constexpr char kLockRefused[] = "no\n";

// The socket of the running copy for this user and display.
std::string LockRequestSocketIn(const std::string& runtimeFolder, unsigned uid, const std::string& display);
// The same, for this process's user and DISPLAY; empty when there is no
// runtime folder in the environment, or it is not the user's own private folder.
std::string LockRequestSocket();

enum class LockRequestResult {
    Done,      // the running copy has locked the desktop
    Refused,   // the running copy could not lock it
    NoCopy,    // nobody listens: no copy runs here
    NoAnswer,  // something listens but did not answer in time
};
// Sends the lock command to the socket at `path`, waiting up to `timeoutMs`
// for the answer.
LockRequestResult SendLockRequest(const std::string& path, int timeoutMs);
// Asks the copy listening at `path` to show its main window: Done once it has
// heard it (while locked it shows nothing, and says Done all the same).
LockRequestResult SendShowRequest(const std::string& path, int timeoutMs);

// The running copy's side. Binds a listening socket at `path` (a stale one
// left there by a copy that died is replaced), readable and writable by the
// user only. -1 on failure. Call only while holding the claim: no other copy
// may then be listening there.
int ListenForLockRequests(const std::string& path);
// Accepts one waiting connection; -1 when none, or when its peer is another
// user (closed at once).
int AcceptLockRequest(int listener);
// Reads a command from an accepted connection. kLockRequested or
// kShowRequested: that command came (answer it with AnswerLockRequest); 0:
// anything else, or the end (close it); -1: not all of it has come yet (wait
// for more).
inline constexpr int kLockRequested = 1;
inline constexpr int kShowRequested = 2;
int ReadLockRequest(int connection, std::string& received);
// Tells the caller whether the desktop is now locked.
void AnswerLockRequest(int connection, bool locked);

}  // namespace platform
