#pragma once
// A keeper's link to the program whose lock it keeps, whichever desktop it
// keeps: the socket to it, the program holding the lock (the one at the
// socket's other end when the keeper starts, later one the keeper started
// again), and the two deadlines the keeper holds that program to.
//
// A key pressed while the program should be answering asks it "ping"; a
// program that does not answer "pong" within kPongTime is taken as stopped.
// The keys from that question on are carried in locked memory (keycode,
// press), so that the keeper's own entry can have them, as typed, should it
// take the lock over. A program started again into its lock screen must take
// the lock back within kReturnTime.
//
// Times come from the caller (`now`): the link reads no clock of its own.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keeper {

class ProgramLink {
public:
    using Clock = std::chrono::steady_clock;

    // A program started into its lock screen must take the lock back within this.
    static constexpr auto kReturnTime = std::chrono::seconds(10);
    // A program asked after a key ("ping") answers within this, or is taken as stopped.
    static constexpr auto kPongTime = std::chrono::seconds(3);
    // The most keys carried since a question; later ones are dropped.
    static constexpr std::size_t kCarriedKeys = 256;

    // `socket` is the keeper's end of the socket pair the program made (-1:
    // none); the program holding the lock is its peer.
    explicit ProgramLink(int socket);
    ~ProgramLink();
    ProgramLink(const ProgramLink&) = delete;
    ProgramLink& operator=(const ProgramLink&) = delete;

    // The socket, -1 once closed.
    int socket() const { return socket_; }
    bool open() const { return socket_ >= 0; }
    // A message waits on the socket.
    bool readable() const;
    // One message; nothing while the socket is closed.
    void send(std::string_view text) const;
    // The socket is closed, and a question pending is no longer waited on.
    // The keys carried since stay, for replay().
    void close();

    // The program holding the lock, -1 when unknown.
    pid_t programPid() const { return programPid_; }
    // A program this keeper started and that has not ended, else -1.
    pid_t child() const { return child_; }
    // Ends that program (SIGKILL), if there is one.
    void killChild() const;
    // Collects the children that ended (after SIGCHLD).
    void reapChildren();

    // Starts `program` again into its lock screen and sends it `hello`, then
    // `stored`, the password this lock was taken with; it must take the lock
    // back within kReturnTime of `now`. False when it could not be started.
    bool startAgain(const char* program, std::string_view hello, std::string_view stored, Clock::time_point now);
    // The program started again has not taken the lock back in time. The
    // caller says whether it still waits for it.
    bool returnOverdue(Clock::time_point now) const { return child_ > 0 && now >= returnBy_; }
    // Milliseconds to that deadline (0 once passed), -1 with no program started.
    int returnWaitMs(Clock::time_point now) const;

    // A key reached the program (or would have): a press asks it "ping",
    // once until it answers, and the keys from the question on are carried.
    void keySeen(std::uint32_t keycode, bool press, Clock::time_point now);
    bool pinged() const { return pinged_; }
    // The question asked has gone unanswered for kPongTime.
    bool unanswered(Clock::time_point now) const { return pinged_ && now >= pongBy_; }
    // Milliseconds to the answer's deadline (0 once passed), -1 with none asked.
    int pongWaitMs(Clock::time_point now) const;
    // The answer came, or it no longer matters: the question and the keys
    // carried are forgotten (wiped).
    void forget();
    // Passes each key carried to `onKey(keycode, press)`, in the order typed,
    // then forgets them.
    template <typename OnKey>
    void replay(OnKey&& onKey) {
        for (std::size_t i = 0; i < carriedCount_; ++i) onKey(carried_[2 * i], carried_[2 * i + 1] != 0);
        forget();
    }

private:
    void carry(std::uint32_t keycode, bool press);

    int socket_;
    pid_t programPid_ = -1;
    pid_t child_ = -1;
    Clock::time_point returnBy_{};
    bool pinged_ = false;
    Clock::time_point pongBy_{};
    std::uint32_t* carried_ = nullptr;  // 2 * kCarriedKeys, locked in memory
    std::size_t carriedCount_ = 0;
};

// The sooner of two poll() time-outs in milliseconds, -1 meaning none.
inline int SoonerMs(int a, int b) { return a < 0 ? b : b < 0 ? a : (a < b ? a : b); }

}  // namespace keeper
