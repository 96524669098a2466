#pragma once
// The program's side of the lock keeper (ktvr-keeper, beside the program):
// a small process without Qt that keeps the desktop covered and taken should
// the program die while locked, and starts it again into its lock screen.
// It is started before Qt loads and lives as long as the program; should it
// end, a new one is started at once and told what the lock is doing.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace core {
class StoredPassword;
}

namespace platform {

class LockKeeper {
public:
    // Takes over the keeper the program's entry started, or the one that
    // started this program (`relaunched`) into the lock it holds.
    static void Adopt(int socket, int pid, bool holding, bool relaunched, const std::string& program,
                      const std::string& settingsFile);
    // The program's keeper, or nullptr when none could be started.
    static LockKeeper* instance();
    // This program was started by a keeper into a lock that must hold.
    static bool Relaunched();

    // The stored password the lock about to be taken is taken with: the
    // keeper keeps it for the whole lock (a new keeper is told it too).
    void lockPassword(std::shared_ptr<const core::StoredPassword> stored);
    // Started again into the lock the keeper holds: the stored password that
    // lock was taken with, as the keeper kept it (waiting up to `waitMs` for
    // it); nullptr when the keeper gave none.
    std::shared_ptr<const core::StoredPassword> keptPassword(int waitMs);

    // Map the cover under the program's windows (those of X connection
    // BASE/MASK). Only once the program holds keyboard and pointer.
    void cover(std::uint32_t base, std::uint32_t mask);
    // The keeper holds the grabs for the program (a locked start).
    bool holding() const { return holding_; }
    // Let go of the keeper's grabs; true once it has.
    bool handover();
    // The program holds the lock, its grabs made on `grabWindow`;
    // `xConnection` is its X socket, kept open by the keeper while locked.
    void locked(std::uint32_t grabWindow, int xConnection);
    // The program has taken the keeper's grabs over itself.
    void tookOver() { holding_ = false; }
    // Take the grabs again for the program, which is about to end.
    void hold();
    // The lock is over: the cover goes first. Waits for the keeper; one that
    // does not answer has its X connection closed by the server, and with
    // it its cover.
    void unlocked();
    // This program, started by the keeper into the lock it holds, cannot
    // lock (`why`, for the terminal): the keeper is told at once, keeps the
    // lock and takes the password itself, and the program ends. Nothing is
    // shown: under the keeper's grabs nobody could answer it.
    [[noreturn]] void refuse(const char* why);
    // The window the keeper's grabs are made on, once the keeper has said.
    std::uint32_t grabWindow(int waitMs = 0);

    // With Qt running: notices the keeper's end and starts a new one.
    void watch();

    // A Wayland session's keeper (ktvr-keeper-wayland) holds the session
    // lock itself and draws the lock screen the program describes; the
    // program keeps the lock screen's behaviour and gets its keys and
    // clicks. The keeper says which kind it is in its first message.
    enum class Kind { Unknown, X11, Wayland };
    // Waits up to `waitMs` for the keeper's first message.
    Kind kind(int waitMs = 0);
    // A Wayland keeper: whether the compositor offers the session lock.
    bool sessionLockOffered() const { return lockOffered_; }
    // What to draw on every output: a screen message (see ScreenModel.h).
    // Kept, and told to a new keeper too.
    void showScreen(std::string message);
    // Takes the session lock, showing the last screen; waits up to `waitMs`
    // for the compositor. 0 once locked, else the keeper's reason (see
    // WaylandLock.h's exit codes), or -1 when it did not answer.
    int lockSession(int waitMs);
    // Ends the session lock; true once the keeper has.
    bool unlockSession(int waitMs);
    // Where the keys and clicks on the lock surfaces go: the key's xkb
    // keysym and the text it types; a click's place in the design.
    void onInput(std::function<void(std::uint32_t keysym, const std::string& text)> key,
                 std::function<void(int x, int y)> click);

    // `id` may be closed as the keeper's: a resource, and not one of this
    // program's own connection (resource ids `ownBase` under `ownMask`).
    static bool KeeperResource(std::uint32_t id, std::uint32_t ownBase, std::uint32_t ownMask);

private:
    LockKeeper(int socket, int pid, std::string program, std::string settings);
    void replace();
    void tellLock();
    bool send(const char* text, int fd = -1);
    // Waits up to `ms` for `answer`; other messages are taken in passing.
    bool await(const char* answer, int ms);
    // The same for the first of several answers: its index, or -1.
    int awaitAny(std::initializer_list<const char*> answers, int ms);
    void take(const char* message);
    void closeKeeperDisplay();

    int socket_;
    int pid_;
    std::string program_, settings_;
    std::uint32_t grabWindow_ = 0;
    std::uint32_t programGrab_ = 0;
    bool holding_ = false;
    // What a new keeper is told should this one end.
    bool covered_ = false;
    std::uint32_t base_ = 0, mask_ = 0;
    int xConnection_ = -1;
    // The stored password of the lock in force: told to a new keeper, or
    // handed over by the keeper that started this program.
    std::shared_ptr<const core::StoredPassword> password_;
    bool sendPassword();
    void* notifier_ = nullptr;
    // Keepers in a row that ended before their hello; at kMaxFailedStarts
    // no other is started.
    int failedStarts_ = 0;
    static constexpr int kMaxFailedStarts = 3;
    // The Wayland keeper's part.
    Kind kind_ = Kind::Unknown;
    bool lockOffered_ = false;
    std::string screen_;          // the last screen message
    bool sessionLocked_ = false;  // the program holds the session lock
    int refusal_ = 0;             // the reason of the last "refused CODE"
    int takeoverTries_ = 0;       // a new keeper's refused takeovers of the lock
    static constexpr int kTakeoverTries = 10;
    static constexpr int kTakeoverPauseMs = 500;
    std::function<void(std::uint32_t, const std::string&)> key_;
    std::function<void(int, int)> click_;
};

}  // namespace platform
