#pragma once
// The Wayland keeper that the program starts: it holds the session lock for
// the program, which keeps its lock screen's logic and tells the keeper what
// to draw (a screen model), while the keeper hands it the keys and clicks
// typed on the lock surfaces. When the program ends while locked, the lock
// stays: every output shows the keeper's own screen at once, its own
// password entry takes the keys, and the program is started again (as the
// X11 keeper does) to take the lock back; one that cannot come back leaves
// the keeper to take the password itself, and to honour the session's
// Unlock. A program that does not answer a "ping" within three seconds is
// ended and taken as gone. Idle, it sleeps in poll() with no time-out.
// The messages are in lockengine/KeeperProtocol.h.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "keeper/KeptPassword.h"
#include "keeper/PasswordEntry.h"
#include "keeper/ProgramLink.h"
#include "keeper/ReturnPolicy.h"
#include "keeper/SessionUnlock.h"
#include "keeper/wayland/WaylandLock.h"

namespace keeper::wayland {

class ProgramKeeper : public WaylandLock::Listener {
public:
    ProgramKeeper(int socket, const char* program, const char* settings);
    ProgramKeeper(const ProgramKeeper&) = delete;
    ProgramKeeper& operator=(const ProgramKeeper&) = delete;
    // Runs until the program ends unlocked, or the lock is over without it:
    // the exit status.
    int run();

    void lockLocked() override;
    void lockFinished() override;
    void keyOnLock(std::uint32_t keycode, bool press, std::uint32_t keysym, const std::string& text) override;
    void clickOnLock(int x, int y) override;

private:
    using Clock = std::chrono::steady_clock;
    enum class Mode {
        Idle,     // unlocked
        Hold,     // the keeper's screen for a program on its way to its lock screen
        Program,  // the program's lock screen: keys and clicks go to it
        Own,      // the keeper's own entry: the program ended while locked
    };

    void onMessage();
    void handle(std::string_view message);
    void onLockAsked();
    void onUnlockAsked();
    void onProgramGone();
    void onProgramStopped();
    void startProgram();
    void giveUp();
    void showOwn(Shade shade);
    void onEntryResult(PasswordEntry::Result result);
    void unlockFully(const char* how);
    // "hello wayland OFFERED", the keeper's first word to a program.
    const char* hello() const;
    void closeSocket();
    int timeoutMs() const;
    void onSignals();

    // The program holding the lock, the question asked after a key and the
    // keys since (should the program not answer, the keeper's entry gets
    // them, as typed), and the deadline of a program started again.
    ProgramLink link_;
    const char* program_;
    const char* settings_;
    KeptPassword kept_;
    PasswordEntry entry_;
    WaylandLock lock_;
    int connected_ = 0;  // what connect() said: 0, or why the session cannot be locked
    Mode mode_ = Mode::Idle;
    ScreenModel programScreen_;
    // The program asked for the lock and waits for "locked".
    bool lockPending_ = false;
    ReturnPolicy returns_;
    SessionUnlock sessionUnlock_;
    bool ownEntryAlone_ = false;  // no program is coming back: the session's Unlock counts
    // A lock taken over from a program that ended: only a program that has
    // taken it back, or the password, ends it.
    bool mustStay_ = false;
    int signals_ = -1;
    bool over_ = false;
    int exitCode_ = 0;
};

}  // namespace keeper::wayland
