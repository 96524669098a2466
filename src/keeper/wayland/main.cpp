// ktvr-keeper-wayland: locks a Wayland session (ext-session-lock-v1).
//
// Usage: ktvr-keeper-wayland SETTINGS_FILE
//        ktvr-keeper-wayland SOCKET_FD PROGRAM SETTINGS_FILE
// The first locks at once and holds the lock with the keeper's own password
// entry until the password stored in SETTINGS_FILE when the lock was taken is
// typed. The second is the keeper the program talks to over SOCKET_FD
// (ktvr-keeper becomes this one in a Wayland session): see
// keeper/wayland/ProgramKeeper.h.
// Exit codes: see keeper/wayland/WaylandLock.h.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "keeper/KeptPassword.h"
#include "keeper/PasswordEntry.h"
#include "keeper/wayland/ProgramKeeper.h"
#include "keeper/wayland/WaylandLock.h"

namespace keeper::wayland {
namespace {

// The lock on its own: the keeper's screen and entry from the start.
class OwnLock : public WaylandLock::Listener {
public:
    explicit OwnLock(KeptPassword& kept) : entry_(kept), lock_(entry_, *this) {}

    int run() {
        if (const int refused = lock_.connect()) return refused;
        // Ending the keeper ends nothing it keeps: while locked, the lock stays.
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        const int signals = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
        ::signal(SIGPIPE, SIG_IGN);
        lock_.show(screen::EntryScreen(Shade::Calm, 0));
        lock_.lock();
        while (exitCode_ < 0) {
            if (!lock_.beforePoll()) break;
            pollfd fds[2] = {{lock_.fd(), POLLIN, 0}, {signals, POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (!lock_.afterPoll(ready < 0 ? 0 : fds[0].revents)) break;
            if (ready < 0 && errno != EINTR) break;
            signalfd_siginfo info;
            while (signals >= 0 && ::read(signals, &info, sizeof info) == sizeof info)
                std::fprintf(stderr, "ktvr-keeper: signal %u while locked; the lock stays\n", info.ssi_signo);
        }
        if (signals >= 0) ::close(signals);
        if (exitCode_ < 0) {
            std::fprintf(stderr, "ktvr-keeper: the Wayland display closed\n");
            return kFailed;
        }
        return exitCode_;
    }

    void lockLocked() override {}
    void lockFinished() override { exitCode_ = kLockRefused; }
    void clickOnLock(int, int) override {}
    void keyOnLock(std::uint32_t keycode, bool press, std::uint32_t, const std::string&) override {
        switch (entry_.key(keycode, press)) {
            case PasswordEntry::Result::None: return;
            case PasswordEntry::Result::Typed:
                lock_.show(
                    screen::EntryScreen(entry_.length() % 2 ? Shade::Typing : Shade::TypingToo, entry_.length()));
                return;
            case PasswordEntry::Result::Cleared: lock_.show(screen::EntryScreen(Shade::Calm, 0)); return;
            case PasswordEntry::Result::Wrong: lock_.show(screen::EntryScreen(Shade::Wrong, 0)); return;
            case PasswordEntry::Result::Right:
                std::fprintf(stderr, "ktvr-keeper: password accepted; unlocked\n");
                lock_.unlock();
                exitCode_ = kUnlocked;
                return;
        }
    }

private:
    PasswordEntry entry_;
    WaylandLock lock_;
    int exitCode_ = -1;  // set once the lock is over
};

}  // namespace
}  // namespace keeper::wayland

int main(int argc, char* argv[]) {
    // It takes the password: no core file and no tracer of the same user.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (argc == 4) {
        char* end = nullptr;
        const long socket = std::strtol(argv[1], &end, 10);
        if (*end || socket < 0 || ::fcntl(int(socket), F_GETFD) < 0) {
            std::fprintf(stderr, "ktvr-keeper: %s is not an open socket\n", argv[1]);
            return keeper::wayland::kUsage;
        }
        ::fcntl(int(socket), F_SETFD, FD_CLOEXEC);
        keeper::wayland::ProgramKeeper keeper(int(socket), argv[2], argv[3]);
        return keeper.run();
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: ktvr-keeper-wayland SETTINGS_FILE\n"
                     "       ktvr-keeper-wayland SOCKET_FD PROGRAM SETTINGS_FILE\n");
        return keeper::wayland::kUsage;
    }
    // The password is read once, before anything is locked: a file that
    // gives none locks nothing, and the file may change while locked.
    keeper::KeptPassword kept;
    if (!kept.keepFromFile(argv[1])) {
        std::fprintf(stderr, "ktvr-keeper: %s gives no password to lock with; nothing is locked\n", argv[1]);
        return keeper::wayland::kNoPassword;
    }
    keeper::wayland::OwnLock lock(kept);
    return lock.run();
}
