#include "keeper/wayland/ProgramKeeper.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Wipe.h"
#include "keeper/ProgramStart.h"
#include "lockengine/KeeperProtocol.h"

namespace keeper::wayland {

using lockengine::screen::kMaxScreenMessage;
using lockengine::screen::ScreenFromMessage;

ProgramKeeper::ProgramKeeper(int socket, const char* program, const char* settings)
    : link_(socket), program_(program), settings_(settings), entry_(kept_), lock_(entry_, *this) {}

const char* ProgramKeeper::hello() const { return connected_ == 0 ? kWaylandHelloOffered : kWaylandHelloNotOffered; }

void ProgramKeeper::closeSocket() {
    link_.close();
    lockPending_ = false;
}

int ProgramKeeper::timeoutMs() const {
    const auto now = Clock::now();
    int ms = link_.pongWaitMs(now);
    if (returns_.returning()) ms = SoonerMs(ms, link_.returnWaitMs(now));
    if (ownEntryAlone_) ms = SoonerMs(ms, sessionUnlock_.timeoutMs());
    return ms;
}

int ProgramKeeper::run() {
    signals_ = DetachFromProgram();

    // The hello comes whatever the display said: a lock asked for later is
    // refused with the reason.
    connected_ = lock_.connect();
    const bool display = connected_ != kFailed;
    link_.send(hello());

    while (!over_) {
        if (display && !lock_.beforePoll()) break;
        pollfd fds[4] = {{link_.socket(), POLLIN, 0},
                         {display ? lock_.fd() : -1, POLLIN, 0},
                         {signals_, POLLIN, 0},
                         {ownEntryAlone_ ? sessionUnlock_.fd() : -1, sessionUnlock_.events(), 0}};
        const int ready = ::poll(fds, 4, timeoutMs());
        if (ready < 0 && errno != EINTR) {
            if (display) lock_.afterPoll(0);
            return kFailed;
        }
        if (display && !lock_.afterPoll(ready < 0 ? 0 : fds[1].revents)) break;
        if (fds[2].revents) onSignals();
        if (fds[0].revents & POLLIN) {
            do onMessage();
            while (link_.readable() && !over_);
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            onProgramGone();
        }
        if (over_) break;
        if (link_.unanswered(Clock::now())) onProgramStopped();
        if (returns_.returning() && link_.returnOverdue(Clock::now())) {
            std::fprintf(stderr, "ktvr-keeper: the program did not take the lock back; ending it\n");
            giveUp();
        }
        if (ownEntryAlone_ && sessionUnlock_.process()) unlockFully("the session was unlocked");
        if (mode_ == Mode::Idle && !link_.open()) return 0;
    }
    if (!over_) {
        // The display is gone, and with it everything there was to keep.
        std::fprintf(stderr, "ktvr-keeper: the Wayland display closed\n");
        if (mode_ != Mode::Idle) ClearLockedHint();
        return kFailed;
    }
    return exitCode_;
}

void ProgramKeeper::onMessage() {
    static char buffer[kMaxScreenMessage + 1];
    const ssize_t n = ::recv(link_.socket(), buffer, sizeof buffer, MSG_TRUNC);
    if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) onProgramGone();
        return;
    }
    if (std::size_t(n) > kMaxScreenMessage) std::fprintf(stderr, "ktvr-keeper: a message too long is ignored\n");
    else handle(std::string_view(buffer, std::size_t(n)));
    // It may have held the stored password.
    core::Wipe(buffer, std::min(sizeof buffer, std::size_t(n)));
}

void ProgramKeeper::handle(std::string_view message) {
    std::string_view stored;
    ScreenModel screen;
    if (message == "pong") {
        link_.forget();
    } else if (PasswordInMessage(message, &stored)) {
        // The program's password for the lock it takes. Once the keeper has
        // taken a lock over, the one it kept stands until the lock ends.
        if (!mustStay_ && !kept_.keep(stored))
            std::fprintf(stderr, "ktvr-keeper: the program's stored password cannot be kept\n");
    } else if (message == "hold") {
        if (mode_ != Mode::Idle) return;
        if (connected_ != 0) {
            std::fprintf(stderr, "ktvr-keeper: the session cannot be locked here\n");
            return;
        }
        // Keys go nowhere until the program has the lock: none are asked for.
        lock_.show(screen::HeldScreen());
        lock_.lock();
        mode_ = Mode::Hold;
    } else if (message.substr(0, 7) == "screen ") {
        if (!ScreenFromMessage(message, &screen)) {
            std::fprintf(stderr, "ktvr-keeper: a malformed screen is ignored\n");
            return;
        }
        programScreen_ = std::move(screen);
        if (mode_ == Mode::Program) lock_.show(programScreen_);
    } else if (message == "lock") {
        onLockAsked();
    } else if (message == "unlock") {
        onUnlockAsked();
    } else if (message == "refused") {
        // A program started again into a lock it cannot hold: starting
        // another would fare no better.
        if (mustStay_ && mode_ != Mode::Program) {
            std::fprintf(stderr, "ktvr-keeper: the program cannot lock\n");
            giveUp();
        }
    }
}

void ProgramKeeper::onLockAsked() {
    if (connected_ != 0) {
        char refused[32];
        std::snprintf(refused, sizeof refused, "refused %d",
                      connected_ == kNoLockProtocol ? kRefusedNoSessionLock : kRefusedNoDisplay);
        link_.send(refused);
        return;
    }
    if (returns_.returning()) {
        returns_.takenBack();
        std::fprintf(stderr, "ktvr-keeper: the program has taken the lock back\n");
    }
    mode_ = Mode::Program;
    entry_.clear();
    lock_.show(programScreen_);
    if (lock_.locked()) {
        link_.send("locked");
        return;
    }
    lockPending_ = true;
    lock_.lock();
}

void ProgramKeeper::onUnlockAsked() {
    if (mustStay_ && mode_ != Mode::Program) {
        std::fprintf(stderr, "ktvr-keeper: an unlock from a program that does not hold the lock is refused\n");
        return;
    }
    lock_.unlock();
    mode_ = Mode::Idle;
    mustStay_ = false;
    lockPending_ = false;
    link_.forget();
    kept_.wipe();
    entry_.clear();
    returns_.unlocked();
    link_.send("unlocked");
}

void ProgramKeeper::lockLocked() {
    if (!lockPending_) return;
    lockPending_ = false;
    link_.send("locked");
}

void ProgramKeeper::lockFinished() {
    if (lockPending_ || mode_ != Mode::Idle) {
        char refused[32];
        std::snprintf(refused, sizeof refused, "refused %d", kRefusedByCompositor);
        link_.send(refused);
    }
    lockPending_ = false;
    link_.forget();
    mode_ = Mode::Idle;
    mustStay_ = false;
    kept_.wipe();
    entry_.clear();
    returns_.unlocked();
    // With no program left, there is nothing more to keep.
    if (!link_.open()) {
        link_.killChild();
        over_ = true;
        exitCode_ = kLockRefused;
    }
}

void ProgramKeeper::keyOnLock(std::uint32_t keycode, bool press, std::uint32_t keysym, const std::string& text) {
    switch (mode_) {
        case Mode::Idle: return;
        case Mode::Hold:
            // Keys go nowhere, but the program is asked whether it still answers.
            link_.keySeen(keycode, press, Clock::now());
            return;
        case Mode::Program: {
            if (press) {
                std::string message = "key " + std::to_string(keysym) + " " + text;
                link_.send(message);
                core::Wipe(message.data(), message.size());
            }
            link_.keySeen(keycode, press, Clock::now());
            return;
        }
        case Mode::Own: break;
    }
    onEntryResult(entry_.key(keycode, press));
}

void ProgramKeeper::onEntryResult(PasswordEntry::Result result) {
    switch (result) {
        case PasswordEntry::Result::None: break;
        case PasswordEntry::Result::Typed: showOwn(entry_.length() % 2 ? Shade::Typing : Shade::TypingToo); break;
        case PasswordEntry::Result::Cleared: showOwn(Shade::Calm); break;
        case PasswordEntry::Result::Wrong: showOwn(Shade::Wrong); break;
        case PasswordEntry::Result::Right: unlockFully("password accepted"); break;
    }
}

void ProgramKeeper::clickOnLock(int x, int y) {
    if (mode_ != Mode::Program) return;
    char message[48];
    std::snprintf(message, sizeof message, "click %d %d", x, y);
    link_.send(message);
}

void ProgramKeeper::showOwn(Shade shade) { lock_.show(screen::EntryScreen(shade, entry_.length())); }

void ProgramKeeper::onProgramGone() {
    closeSocket();
    link_.forget();
    if (mode_ == Mode::Idle) {
        // The program ended unlocked: so does the keeper.
        over_ = true;
        exitCode_ = 0;
        return;
    }
    // The lock stays, and the keeper's own entry takes the keys at once.
    mode_ = Mode::Own;
    mustStay_ = true;
    entry_.clear();
    showOwn(Shade::Calm);
    std::fprintf(stderr, "ktvr-keeper: the program ended while locked; the lock stays\n");
    // A program that ended before it said its password (at a locked start):
    // the file is read once, now, and what it gives stands for the lock.
    if (!kept_.held() && !kept_.keepFromFile(settings_)) {
        std::fprintf(stderr, "ktvr-keeper: no stored password is known for this lock\n");
        giveUp();
        return;
    }
    if (returns_.ended(Clock::now()) == ReturnPolicy::Next::StartAgain) startProgram();
    else giveUp();
}

void ProgramKeeper::onProgramStopped() {
    std::fprintf(stderr, "ktvr-keeper: the program does not answer; the keeper takes the lock over\n");
    if (link_.programPid() > 0) ::kill(link_.programPid(), SIGKILL);
    closeSocket();
    if (mode_ == Mode::Idle) return;
    mode_ = Mode::Own;
    mustStay_ = true;
    entry_.clear();
    showOwn(Shade::Calm);
    if (!kept_.held() && !kept_.keepFromFile(settings_))
        std::fprintf(stderr, "ktvr-keeper: no stored password is known for this lock\n");
    giveUp();
    // The keys typed since the question, which the program never read.
    entry_.beginCarried();
    link_.replay([this](std::uint32_t key, bool press) {
        if (!over_) keyOnLock(key, press, 0, std::string());
    });
    const PasswordEntry::Result left = entry_.endCarried();
    if (!over_) onEntryResult(left);
}

void ProgramKeeper::startProgram() {
    if (!link_.startAgain(program_, hello(), kept_.value(), Clock::now())) giveUp();
}

// No program will take the lock back: the keeper's own entry keeps it.
void ProgramKeeper::giveUp() {
    returns_.failed();
    link_.killChild();
    closeSocket();
    mode_ = Mode::Own;
    mustStay_ = true;
    if (!ownEntryAlone_) {
        ownEntryAlone_ = true;
        std::fprintf(stderr, "ktvr-keeper: the program cannot come back; the keeper takes the password\n");
        // A password nobody knows must not shut the owner out: the login
        // manager's Unlock opens this lock too.
        sessionUnlock_.start();
    }
}

void ProgramKeeper::unlockFully(const char* how) {
    std::fprintf(stderr, "ktvr-keeper: %s; unlocked\n", how);
    lock_.unlock();
    link_.killChild();
    closeSocket();
    kept_.wipe();
    ClearLockedHint();
    mode_ = Mode::Idle;
    over_ = true;
    exitCode_ = 0;
}

void ProgramKeeper::onSignals() {
    signalfd_siginfo info;
    while (::read(signals_, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD) {
            link_.reapChildren();
            continue;
        }
        // Ending the keeper ends nothing it keeps: while locked, the lock
        // stays until it is unlocked.
        if (mode_ == Mode::Idle) {
            over_ = true;
            exitCode_ = 0;
            return;
        }
        std::fprintf(stderr, "ktvr-keeper: signal %u while locked; the lock stays\n", info.ssi_signo);
    }
}

}  // namespace keeper::wayland
