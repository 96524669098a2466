/*
 * Follows one program through its socket, its process id and two deadlines. keySeen() opens a
 * question and starts filling the carried buffer; forget() ends the question and wipes the keys,
 * while close() ends the question and keeps them. The wait methods turn the deadlines into poll()
 * time-outs.
 */
#include "keeper/ProgramLink.h"

#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "core/Wipe.h"
#include "keeper/ProgramStart.h"
#include "lockengine/KeeperProtocol.h"

namespace keeper {
namespace {

// Two 32-bit words a key: 2 * 256 * 4 = 2048 bytes.
constexpr std::size_t kCarriedBytes = 2 * ProgramLink::kCarriedKeys * sizeof(std::uint32_t);

// The cast cuts 2.4 ms to 2, so one is added: poll() waking at 2 would find the deadline not yet
// reached.
int MsUntil(ProgramLink::Clock::time_point t, ProgramLink::Clock::time_point now) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count();
    return left < 0 ? 0 : int(left) + 1;
}

}  // namespace

// For a socket pair, SO_PEERCRED names the process that created the pair.
ProgramLink::ProgramLink(int socket) : socket_(socket) {
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (socket_ >= 0 && ::getsockopt(socket_, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.pid > 0)
        programPid_ = peer.pid;
}

ProgramLink::~ProgramLink() {
    if (carried_) sodium_free(carried_);  // wipes it too
}

// Also true at the end of the stream, which poll() reports as POLLIN.
bool ProgramLink::readable() const {
    pollfd p{socket_, POLLIN, 0};
    return socket_ >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void ProgramLink::send(std::string_view text) const {
    if (socket_ >= 0) ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL);
}

void ProgramLink::close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    pinged_ = false;
}

void ProgramLink::killChild() const {
    // The test matters: kill() with -1 would signal every process the keeper may signal.
    if (child_ > 0) ::kill(child_, SIGKILL);
}

void ProgramLink::reapChildren() {
    int status = 0;
    pid_t pid;
    // Loops because several ended children can share one SIGCHLD; only the program's own end
    // clears child_.
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0)
        if (pid == child_) child_ = -1;
}

bool ProgramLink::startAgain(const char* program, std::string_view hello, std::string_view stored,
                             Clock::time_point now) {
    int socket = -1;
    const pid_t pid = StartProgramLocked(program, &socket);
    if (pid < 0) return false;
    // The old descriptor is overwritten, not closed, so close() comes before a new start.
    socket_ = socket;
    child_ = pid;
    programPid_ = pid;
    send(hello);
    // The program locks with the password this lock was taken with.
    SendPassword(socket_, stored);
    returnBy_ = now + kReturnTime;
    std::fprintf(stderr, "ktvr-keeper: starting the program again into its lock screen\n");
    return true;
}

int ProgramLink::returnWaitMs(Clock::time_point now) const { return child_ > 0 ? MsUntil(returnBy_, now) : -1; }

int ProgramLink::pongWaitMs(Clock::time_point now) const { return pinged_ ? MsUntil(pongBy_, now) : -1; }

void ProgramLink::keySeen(std::uint32_t keycode, bool press, Clock::time_point now) {
    if (press && !pinged_ && socket_ >= 0) {
        pinged_ = true;
        pongBy_ = now + kPongTime;
        send("ping");
    }
    // The press that asked is carried too, as pinged_ is already set; a release with no question
    // open is not.
    if (pinged_) carry(keycode, press);
}

void ProgramLink::carry(std::uint32_t keycode, bool press) {
    if (!carried_ && sodium_init() >= 0) {
        carried_ = static_cast<std::uint32_t*>(sodium_malloc(kCarriedBytes));
        if (carried_) core::Wipe(carried_, kCarriedBytes);
    }
    // A full buffer keeps the earliest keys, so replay() gives an unbroken start of what was
    // typed.
    if (!carried_ || carriedCount_ == kCarriedKeys) return;
    carried_[2 * carriedCount_] = keycode;
    carried_[2 * carriedCount_ + 1] = press;
    ++carriedCount_;
}

void ProgramLink::forget() {
    pinged_ = false;
    if (carried_ && carriedCount_ > 0) core::Wipe(carried_, kCarriedBytes);
    carriedCount_ = 0;
}

}  // namespace keeper
