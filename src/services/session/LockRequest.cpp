/*
 * Carries short fixed commands over a Unix stream socket, with both ends here. The client end
 * connects, sends one command and waits a limited time for a three-byte answer. The serving end
 * goes from ListenForLockRequests to AcceptLockRequest, then repeats ReadLockRequest on the
 * connection until it stops returning -1, and finishes with AnswerLockRequest. Its descriptors are
 * non-blocking and belong to the caller once returned.
 */
#include "services/session/LockRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>  // for timeval
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "services/session/StartChecks.h"

namespace platform {
namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The size must leave room for the ending null that the copy below includes, so a path that
    // exactly fills sun_path is refused too.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The folder is the user's own and no one else may write to it: nobody else
// can then put a socket of theirs where the program looks for its own.
bool PrivateFolder(const char* folder) {
    struct stat st {};
    // Only write permission for others counts: mode 0755 passes, 0775 does not.
    return ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string LockRequestSocketIn(const std::string& runtimeFolder, unsigned uid, const std::string& display) {
    std::string path = ClaimFileIn(runtimeFolder, uid, display);
    path.replace(path.size() - 5, 5, ".sock");  // beside "….lock", the claim
    return path;
}

std::string LockRequestSocket() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The empty path returned here is refused by FillAddress, so a client gets NoCopy and a
    // listener gets -1.
    if (!runtime || !*runtime || !PrivateFolder(runtime)) return {};
    const char* display = std::getenv("DISPLAY");
    return LockRequestSocketIn(runtime, ::getuid(), display ? display : "none");
}

namespace {

LockRequestResult SendCommand(const std::string& path, const char* command, int timeoutMs) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return LockRequestResult::NoCopy;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return LockRequestResult::NoAnswer;
    // A copy that no longer accepts, with its queue full, would hold the
    // connection up for good: a Unix socket's connect keeps to this limit.
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        // ENOENT means no socket file, ECONNREFUSED a file with no listener behind it. Other
        // errors, a timed-out connect among them, don't prove that no copy runs.
        return error == ENOENT || error == ECONNREFUSED ? LockRequestResult::NoCopy : LockRequestResult::NoAnswer;
    }
    const std::size_t length = std::strlen(command);
    LockRequestResult result = LockRequestResult::NoAnswer;
    // MSG_NOSIGNAL turns a peer that has hung up into a failed send; otherwise SIGPIPE could end
    // the process.
    if (::send(fd, command, length, MSG_NOSIGNAL) == ssize_t(length)) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string answer;
        for (;;) {
            // Worked out afresh each round, so neither an interrupted poll nor an answer arriving
            // in pieces extends the deadline. A negative value must not reach poll(), which would
            // then wait without limit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left < 0) break;
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char buffer[8];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, std::size_t(n));
            if (answer == kLockAnswer || answer == kLockRefused) {
                result = answer == kLockAnswer ? LockRequestResult::Done : LockRequestResult::Refused;
                break;
            }
            // Both answers are three bytes long, so "ok" waits for its newline, while three bytes
            // that match neither end the wait as NoAnswer.
            if (answer.size() >= std::strlen(kLockAnswer)) break;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

LockRequestResult SendLockRequest(const std::string& path, int timeoutMs) {
    return SendCommand(path, kLockCommand, timeoutMs);
}

LockRequestResult SendShowRequest(const std::string& path, int timeoutMs) {
    return SendCommand(path, kShowCommand, timeoutMs);
}

int ListenForLockRequests(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // Only a socket is ever replaced: anything else there is left alone.
    struct stat st {};
    // The old file has to go because bind() fails on an existing path. lstat() doesn't follow a
    // symbolic link, so a link counts as something other than a socket and is left in place.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || ::unlink(path.c_str()) != 0) {
            ::close(fd);
            return -1;
        }
    }
    // The socket file gets its mode as bind() creates it: 0777 without 0177 is 0600. The mask is
    // shared by the whole process, so it is put back straight after.
    const mode_t saved = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(saved);
    if (!bound || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int AcceptLockRequest(int listener) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies the peer's user id, so it doesn't depend on anything the client sends.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer || peer.uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int ReadLockRequest(int connection, std::string& received) {
    char buffer[16];
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    // Nothing to read yet is not the end of the connection; a return of 0 from recv() is, and
    // gives 0 below.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return -1;
    if (n <= 0) return 0;
    // The caller keeps one string per connection across calls: "lo" gives -1, and "ck\n" on the
    // next call completes the command. Bytes after a command, as in "lock\nx", make it match
    // nothing.
    received.append(buffer, std::size_t(n));
    // A command sent in pieces waits for the rest; anything else is refused.
    bool partial = false;
    for (const auto& [text, request] : {std::pair{kLockCommand, kLockRequested}, {kShowCommand, kShowRequested}}) {
        const std::string_view command(text);
        if (received == command) return request;
        if (received.size() < command.size() && command.substr(0, received.size()) == received) partial = true;
    }
    return partial ? -1 : 0;
}

void AnswerLockRequest(int connection, bool locked) {
    // The send neither blocks nor reports failure, so a client that has left can't hold up the
    // running copy. Closing the connection stays with the caller.
    const char* answer = locked ? kLockAnswer : kLockRefused;
    ::send(connection, answer, std::strlen(answer), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace platform
