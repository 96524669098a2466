// ktvr-keeper: keeps a locked desktop locked when the program dies.
//
// The program starts it at its own start and talks to it over a socket pair.
// While the program holds the lock, the keeper keeps its cover under the
// program's windows and a copy of the program's X connection. When the
// program's end of the socket closes while locked, the keeper takes keyboard
// and pointer onto its cover and starts the program again, straight into its
// lock screen. A program that cannot come back (see ReturnPolicy) leaves the
// keeper to take the password itself, and to honour the session's Unlock
// from the login manager. Idle, it sleeps in poll() with no time-out.
//
// The stored password the lock was taken with is the one that opens it: the
// program sends it as it locks, the keeper keeps it in locked memory for the
// whole lock, checks its own entry against it and hands it to a program it
// starts again. Neither reads the settings file while locked.
//
// Another client may have the X server close the keeper's connection
// (XKillClient: xkill, or the server's grab-breaking key against the
// keeper's grabs) while the display lives. While locked the keeper connects
// again, puts its cover and grabs back as they were, and tells the program
// its new windows; only a display that no longer answers ends it.
//
// A program that stops (SIGSTOP, or hung) while it holds the lock would
// freeze it: a key pressed then (seen through XInput 2's raw events) makes
// the keeper ask the program, and one that does not answer within three seconds
// is ended and its lock taken over, as if it had died, by the keeper's own
// entry, with the keys typed since.
//
// Usage: ktvr-keeper SOCKET_FD PROGRAM SETTINGS_FILE
//        ktvr-keeper --wayland-lock SETTINGS_FILE
// The second locks a Wayland session and holds it with the keeper's own
// password entry: ktvr-keeper-wayland, beside this program, does that, so
// that the X11 keeper loads none of the Wayland libraries. The first, in a
// Wayland session, becomes ktvr-keeper-wayland with the same arguments: the
// Wayland keeper that the program talks to.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Wipe.h"
#include "keeper/Cover.h"
#include "keeper/KeptPassword.h"
#include "keeper/PasswordEntry.h"
#include "keeper/ProgramLink.h"
#include "keeper/ProgramStart.h"
#include "lockengine/DesktopKind.h"
#include "lockengine/KeeperProtocol.h"
#include "keeper/RawKeys.h"
#include "keeper/ReturnPolicy.h"
#include "keeper/SessionUnlock.h"
#include "keeper/screen/OwnScreen.h"

namespace keeper {
namespace {

using Clock = std::chrono::steady_clock;

// While a grab is wanted and another client holds one, it is tried this often.
constexpr int kRegrabMs = 10;

long long wallNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

class Keeper {
public:
    Keeper(int socket, const char* program, const char* settings)
        : link_(socket), program_(program), settings_(settings), entry_(kept_) {}

    int run();

private:
    enum class State {
        Idle,          // unlocked: nothing to keep
        Holding,       // the keeper holds the grabs for a program on its way
        HandedOver,    // the program is taking the grabs
        ProgramHolds,  // the program holds the lock
        OwnEntry,      // the program cannot come back: the keeper takes the password
    };

    void onMessage();
    void handleMessage(std::string_view message, msghdr& m);
    void onProgramGone();
    void onSignals();
    void onKey(uint8_t keycode, bool press);
    void onEntryResult(PasswordEntry::Result result);
    void onRawKey(uint8_t keycode, bool press);
    void onProgramStopped();
    bool takeGrabsFromProgram(long long since, pid_t endAfterTakeOver = -1);
    void startProgram();
    void takeOwnEntry();
    void unlockFully(const char* how);
    void giveUp();
    void dropCopy();
    bool reconnect();
    // "hello COVER GRAB", the keeper's first word to a program; with
    // "reconnected" in its place, the keeper's new windows after it
    // connected again.
    std::string hello(const char* word = "hello") const;
    // Keyboard and pointer are held: the cover shows, and has the keys.
    void coverHeldScreen();
    // The keeper's own entry on the cover, as typed so far.
    void showEntry(screen::Shade shade) { cover_.showScreen(screen::EntryScreen(shade, entry_.length())); }
    int timeoutMs() const;

    // The program holding the lock: the one that made the socket pair, or
    // the one this keeper started. A key pressed while it holds the lock
    // asks it whether it still answers; the keys seen since wait there for
    // the keeper's entry, should it have to take over.
    ProgramLink link_;
    const char* program_;
    const char* settings_;
    // The stored password in force since the lock was taken.
    KeptPassword kept_;
    PasswordEntry entry_;
    Cover cover_;
    RawKeys rawKeys_;
    State state_ = State::Idle;
    int signals_ = -1;
    int programCopy_ = -1;                 // a copy of the program's X connection
    xcb_window_t programGrab_ = XCB_NONE;  // the window the program's grabs are made on
    ReturnPolicy returns_;
    SessionUnlock sessionUnlock_;  // listened to while the keeper holds the lock alone
    // A lock taken over from a program that ended: only a program that has
    // taken it back, or the password, ends it.
    bool mustStay_ = false;
    // The display no longer answers: nothing is tried on it again.
    bool displayGone_ = false;
};

std::string Keeper::hello(const char* word) const {
    char hello[kMaxMessage];
    std::snprintf(hello, sizeof hello, "%s %u %u", word, unsigned(cover_.window()), unsigned(cover_.grabWindow()));
    return hello;
}

void Keeper::coverHeldScreen() {
    cover_.show();
    cover_.takeFocus();
}

void Keeper::dropCopy() {
    if (programCopy_ >= 0) ::close(programCopy_);
    programCopy_ = -1;
}

int Keeper::timeoutMs() const {
    const auto now = Clock::now();
    int ms = -1;
    if ((state_ == State::Holding || state_ == State::OwnEntry) && !cover_.grabbed()) ms = kRegrabMs;
    if (state_ == State::Holding) ms = SoonerMs(ms, link_.returnWaitMs(now));
    ms = SoonerMs(ms, sessionUnlock_.timeoutMs());
    return SoonerMs(ms, link_.pongWaitMs(now));
}

int Keeper::run() {
    signals_ = DetachFromProgram();
    if (!cover_.open()) {
        std::fprintf(stderr, "ktvr-keeper: no X display could be opened\n");
        return 1;
    }
    if (!rawKeys_.open()) std::fprintf(stderr, "ktvr-keeper: no XInput 2.1: a stopped program is not noticed\n");
    link_.send(hello());

    for (;;) {
        // Keys are watched for while the program holds the lock, and only
        // then; a question asked meanwhile is no longer waited on.
        rawKeys_.listen(state_ == State::ProgramHolds);
        if (state_ != State::ProgramHolds) link_.forget();
        pollfd fds[5] = {{link_.socket(), POLLIN, 0},
                         {cover_.fd(), POLLIN, 0},
                         {signals_, POLLIN, 0},
                         {sessionUnlock_.fd(), sessionUnlock_.events(), 0},
                         {rawKeys_.fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 5, timeoutMs());
        if (ready < 0 && errno != EINTR) return 1;
        if (fds[2].revents) onSignals();
        if (fds[0].revents & POLLIN) {
            // Every message that came is taken before the X events: the
            // program says what its windows are ("cover") before it maps
            // them, whatever it said before that.
            do onMessage();
            while (link_.readable());
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            onProgramGone();
        }
        rawKeys_.handleEvents([this](uint8_t key, bool press) { onRawKey(key, press); });
        if (state_ == State::ProgramHolds && link_.unanswered(Clock::now())) onProgramStopped();
        cover_.handleEvents([this](uint8_t key, bool press) { onKey(key, press); });
        if (cover_.broken() && !reconnect()) {
            // The display is gone, and with it everything there was to keep:
            // a lock kept till then is no more.
            std::fprintf(stderr, "ktvr-keeper: the X display closed\n");
            if (state_ != State::Idle) ClearLockedHint();
            return 0;
        }
        if (state_ == State::OwnEntry && sessionUnlock_.process()) unlockFully("the session was unlocked");
        if ((state_ == State::Holding || state_ == State::OwnEntry) && !cover_.grabbed() && cover_.grab())
            coverHeldScreen();
        if (state_ == State::Holding && link_.returnOverdue(Clock::now())) {
            std::fprintf(stderr, "ktvr-keeper: the program did not take the lock over; ending it\n");
            giveUp();
        }
        if (state_ == State::Idle && !link_.open()) return 0;
    }
}

void Keeper::onMessage() {
    char buffer[kMaxMessage + 1];
    char control[CMSG_SPACE(sizeof(int))];
    iovec io{buffer, kMaxMessage};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(link_.socket(), &m, MSG_CMSG_CLOEXEC);
    if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) onProgramGone();
        return;
    }
    buffer[n] = '\0';
    handleMessage(std::string_view(buffer, std::size_t(n)), m);
    // It may have held the stored password.
    core::Wipe(buffer, sizeof buffer);
}

void Keeper::handleMessage(std::string_view message, msghdr& m) {
    const char* buffer = message.data();
    int passed = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
            std::memcpy(&passed, CMSG_DATA(c), sizeof passed);

    unsigned base = 0, mask = 0, grabWindow = 0;
    std::string_view stored;
    if (std::strcmp(buffer, "pong") == 0) {
        link_.forget();
    } else if (PasswordInMessage(message, &stored)) {
        // The program's password for the lock it takes. Once the keeper has
        // taken a lock over, the one it kept stands until the lock ends.
        if (!mustStay_ && state_ != State::OwnEntry && !kept_.keep(stored))
            std::fprintf(stderr, "ktvr-keeper: the program's stored password cannot be kept\n");
        if (passed >= 0) ::close(passed);
        return;
    }
    if (state_ == State::OwnEntry) {
        // Too late: the keeper has the lock and its own password entry.
        if (passed >= 0) ::close(passed);
        return;
    }
    if (std::sscanf(buffer, "cover %u %u", &base, &mask) == 2) {
        cover_.setProgramWindows(base, mask);
        cover_.show();
    } else if (std::strcmp(buffer, "hold") == 0) {
        // Keyboard and pointer first, the cover once both are held: while
        // another client holds one, nothing may look locked. They are tried
        // again meanwhile (see run()).
        state_ = State::Holding;
        cover_.mapGrabWindow();
        if (cover_.grab()) coverHeldScreen();
    } else if (std::strcmp(buffer, "handover") == 0) {
        if (state_ == State::Holding) state_ = State::HandedOver;
        cover_.ungrab();
        // The program takes the grabs now, and asks for the cover once it
        // holds them. A lock the keeper keeps for a program started again
        // stays covered whatever that program manages.
        if (!mustStay_) cover_.hide();
        link_.send("released");
    } else if (std::strcmp(buffer, "refused") == 0) {
        // A program started again into a lock it cannot hold (its settings
        // damaged, the grabs refused, ...): starting another would fare no
        // better.
        if (mustStay_ && state_ != State::ProgramHolds) {
            std::fprintf(stderr, "ktvr-keeper: the program cannot lock\n");
            giveUp();
        }
    } else if (std::sscanf(buffer, "locked %u", &grabWindow) == 1) {
        dropCopy();
        programCopy_ = passed;
        passed = -1;
        programGrab_ = grabWindow;
        cover_.ungrab();  // the program's grabs are the ones in force now
        cover_.show();
        // Said again after the keeper connected again: no news.
        if (link_.child() > 0 && state_ != State::ProgramHolds)
            std::fprintf(stderr, "ktvr-keeper: the program has taken the lock back\n");
        state_ = State::ProgramHolds;
        returns_.takenBack();
    } else if (std::strcmp(buffer, "unlocked") == 0) {
        // A program started into a lock that it never took refused the
        // lock: that is an end, not an unlock.
        if (mustStay_ && state_ != State::ProgramHolds) {
            std::fprintf(stderr, "ktvr-keeper: an unlock from a program that does not hold the lock is refused\n");
        } else {
            mustStay_ = false;
            returns_.unlocked();
            state_ = State::Idle;
            kept_.wipe();
            link_.forget();
            cover_.hide();
            cover_.ungrab();
            dropCopy();
            link_.send("done");
        }
    }
    if (passed >= 0) ::close(passed);
}

// The program's copy of its X connection still holds its grabs and keeps its
// windows up: the grabs are taken from it with the server held, then that
// connection is let go (a program still running, `endAfterTakeOver`, is
// ended in between), and they are tried for up to two seconds from `since`
// should the take-over fail. The lock is the keeper's to keep from then on.
// True when both grabs are held.
bool Keeper::takeGrabsFromProgram(long long since, pid_t endAfterTakeOver) {
    cover_.show();
    bool held = programCopy_ >= 0 && programGrab_ != XCB_NONE && cover_.takeOver(programGrab_);
    if (endAfterTakeOver > 0) ::kill(endAfterTakeOver, SIGKILL);
    dropCopy();
    programGrab_ = XCB_NONE;
    const long long deadline = since + 2'000'000'000LL;
    while (!held && !(held = cover_.grab()) && wallNs() < deadline && !cover_.broken()) {
    }
    cover_.takeFocus();
    mustStay_ = true;
    return held;
}

void Keeper::onProgramGone() {
    const long long seenAt = wallNs();
    link_.close();
    link_.forget();
    if (state_ == State::Idle) {
        dropCopy();
        return;  // the program ended unlocked: so does the keeper
    }
    bool held = takeGrabsFromProgram(seenAt);
    state_ = State::Holding;
    // The keeper's own connection closed with the program's (a client that
    // killed both): made again first, so that the program started again is
    // told the keeper's windows as they are now.
    if (cover_.broken()) {
        if (!reconnect()) return;  // the display is gone: run() ends
        held = cover_.grabbed();
    }
    const long long heldAt = wallNs();
    if (held)
        std::fprintf(stderr, "ktvr-keeper: the program ended while locked; grabs held at %lld ns (%lld us after)\n",
                     heldAt, (heldAt - seenAt) / 1000);

    // A program that ended before it said its password (while the keeper
    // held the grabs at a locked start): the file is read once, now, and
    // what it gives stands for the rest of the lock.
    if (!kept_.held() && !kept_.keepFromFile(settings_)) {
        std::fprintf(stderr, "ktvr-keeper: no stored password is known for this lock\n");
        giveUp();
        return;
    }
    if (returns_.ended(Clock::now()) == ReturnPolicy::Next::StartAgain) startProgram();
    else takeOwnEntry();
}

// The keeper's X connection broke. While locked, it is made again at once:
// another client had the server close it (it took the cover, the grab window
// and the keeper's grabs with it), and the display lives. The lock goes on in
// the state it was in: grabs the keeper held are taken again, a cover shown
// shows again, and the program is told the new windows ("reconnected") and
// says again what the keeper was told for its lock (its windows, its grabs
// and a copy of its connection). The password kept, an entry's text, the
// session's Unlock and the program's ends counted so far stay as they were.
// Unlocked there is nothing to keep: the keeper ends as when the display
// ends, and the program starts a new one. False when it ends.
bool Keeper::reconnect() {
    if (state_ == State::Idle || displayGone_) return false;
    const bool shown = cover_.shown();
    if (!cover_.reconnect()) {
        displayGone_ = true;
        return false;
    }
    std::fprintf(stderr, "ktvr-keeper: the X connection was closed; connected again\n");
    if (shown) cover_.show();
    if (state_ == State::Holding || state_ == State::OwnEntry) {
        // Tried again meanwhile should another client hold one (see run()).
        cover_.mapGrabWindow();
        if (cover_.grab()) coverHeldScreen();
    }
    // An entry started while the connection was already gone has no keymap.
    if (state_ == State::OwnEntry && !entry_.ready() && !entry_.start(cover_.connection()))
        std::fprintf(stderr, "ktvr-keeper: the keyboard cannot be read; the lock stays\n");
    link_.send(hello("reconnected"));
    return true;
}

// A key reached the program's grabs (or whoever's): a program that holds the
// lock is asked whether it still answers, once until it does; the keys from
// then on are kept for the keeper's entry should it not.
void Keeper::onRawKey(uint8_t keycode, bool press) {
    if (state_ == State::ProgramHolds) link_.keySeen(keycode, press, Clock::now());
}

// The program holds the lock and did not answer: stopped, or hung. Its
// grabs are taken from it with the server held, as from a program that
// died; it is ended, and the keeper takes the password with the keys typed
// since the question, which the program never read.
void Keeper::onProgramStopped() {
    std::fprintf(stderr, "ktvr-keeper: the program does not answer; the keeper takes the lock over\n");
    takeGrabsFromProgram(wallNs(), link_.programPid());
    rawKeys_.listen(false);
    giveUp();  // the question is no longer waited on
    entry_.beginCarried();
    link_.replay([this](std::uint32_t key, bool press) { onKey(uint8_t(key), press); });
    onEntryResult(entry_.endCarried());
}

void Keeper::startProgram() {
    if (!link_.startAgain(program_, hello(), kept_.value(), Clock::now())) giveUp();
}

// The program on its way back will not take the lock: no other is started.
void Keeper::giveUp() {
    returns_.failed();
    takeOwnEntry();
}

void Keeper::takeOwnEntry() {
    link_.killChild();
    link_.close();
    state_ = State::OwnEntry;
    std::fprintf(stderr, "ktvr-keeper: the program cannot come back; the keeper takes the password\n");
    if (!entry_.start(cover_.connection()))
        std::fprintf(stderr, "ktvr-keeper: the keyboard cannot be read; the lock stays\n");
    showEntry(screen::Shade::Calm);
    if (cover_.grab()) cover_.takeFocus();
    // A password nobody knows (a stored hash changed by hand) must not shut
    // the owner out: the login manager's Unlock opens this lock too.
    sessionUnlock_.start();
}

void Keeper::onKey(uint8_t keycode, bool press) {
    if (state_ != State::OwnEntry) return;  // keys while the program comes back go nowhere
    onEntryResult(entry_.key(keycode, press));
}

void Keeper::onEntryResult(PasswordEntry::Result result) {
    switch (result) {
        case PasswordEntry::Result::None: break;
        case PasswordEntry::Result::Typed:
            showEntry(entry_.length() % 2 ? screen::Shade::Typing : screen::Shade::TypingToo);
            break;
        case PasswordEntry::Result::Cleared: showEntry(screen::Shade::Calm); break;
        case PasswordEntry::Result::Wrong: showEntry(screen::Shade::Wrong); break;
        case PasswordEntry::Result::Right: unlockFully("password accepted"); break;
    }
}

void Keeper::unlockFully(const char* how) {
    std::fprintf(stderr, "ktvr-keeper: %s; unlocked\n", how);
    kept_.wipe();
    link_.forget();
    cover_.hide();
    cover_.ungrab();
    xcb_flush(cover_.connection());
    ClearLockedHint();
    std::exit(0);
}

void Keeper::onSignals() {
    signalfd_siginfo info;
    while (::read(signals_, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD) {
            link_.reapChildren();
            continue;
        }
        // Ending the keeper ends nothing it keeps: while locked, the lock
        // stays until it is unlocked.
        if (state_ == State::Idle) std::exit(0);
        std::fprintf(stderr, "ktvr-keeper: signal %u while locked; the lock stays\n", info.ssi_signo);
    }
}

// ktvr-keeper-wayland beside this program; empty when this program's own
// path is unknown.
std::string WaylandKeeperPath() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = '\0';
    std::string wayland(self, std::string_view(self).rfind('/') + 1);
    return wayland + "ktvr-keeper-wayland";
}

}  // namespace
}  // namespace keeper

int main(int argc, char* argv[]) {
    // The keeper takes the password itself when it has to: no core file and
    // no tracer of the same user may read it (its /proc files become root's,
    // ptrace is refused).
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (argc == 3 && std::strcmp(argv[1], "--wayland-lock") == 0) {
        const std::string wayland = keeper::WaylandKeeperPath();
        if (!wayland.empty()) ::execl(wayland.c_str(), wayland.c_str(), argv[2], static_cast<char*>(nullptr));
        std::fprintf(stderr, "ktvr-keeper: no Wayland lock client (ktvr-keeper-wayland) beside the keeper\n");
        return 1;
    }
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: ktvr-keeper SOCKET_FD PROGRAM SETTINGS_FILE\n"
                     "       ktvr-keeper --wayland-lock SETTINGS_FILE\n");
        return 2;
    }
    char* end = nullptr;
    const long socket = std::strtol(argv[1], &end, 10);
    if (*end || socket < 0 || ::fcntl(int(socket), F_GETFD) < 0) {
        std::fprintf(stderr, "ktvr-keeper: %s is not an open socket\n", argv[1]);
        return 2;
    }
    // A Wayland session is kept by the Wayland keeper, with the same
    // arguments and the socket left open across the exec. Without one, the
    // X11 keeper goes on, and says so in its hello: the program sees no
    // Wayland keeper.
    // Asked before the keeper opens any display of its own.
    // Only with a Wayland display named is the X server asked anything: an
    // X11 session's keeper goes straight to its grabs.
    if (platform::WaylandSession()) {
        const std::string wayland = keeper::WaylandKeeperPath();
        if (!wayland.empty()) {
            ::fcntl(int(socket), F_SETFD, 0);
            ::execl(wayland.c_str(), wayland.c_str(), argv[1], argv[2], argv[3], static_cast<char*>(nullptr));
        }
        std::fprintf(stderr, "ktvr-keeper: a Wayland session, and no Wayland lock client beside the keeper\n");
    }
    ::fcntl(int(socket), F_SETFD, FD_CLOEXEC);
    keeper::Keeper k(int(socket), argv[2], argv[3]);
    return k.run();
}
