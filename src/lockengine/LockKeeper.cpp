#include "lockengine/LockKeeper.h"

#include <QCoreApplication>
#include <QTimer>

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "core/StoredPassword.h"
#include "core/Text.h"
#include "lockengine/KeeperProtocol.h"
#include "lockengine/KeeperProcess.h"

namespace platform {
namespace {

// "key KEYSYM TEXT": the keysym, and where the text starts (it may be
// empty, or white space such as Enter's "\r").
bool KeyMessage(const char* message, unsigned long* keysym, int* textAt) {
    if (std::strncmp(message, "key ", 4) != 0) return false;
    char* end = nullptr;
    errno = 0;
    *keysym = std::strtoul(message + 4, &end, 10);
    if (end == message + 4 || errno || (*end != ' ' && *end != '\0')) return false;
    *textAt = int(end - message) + (*end == ' ');
    return true;
}

LockKeeper* g_keeper = nullptr;
bool g_relaunched = false;

}  // namespace

LockKeeper::LockKeeper(int socket, int pid, std::string program, std::string settings)
    : socket_(socket), pid_(pid), program_(std::move(program)), settings_(std::move(settings)) {}

LockKeeper* LockKeeper::instance() { return g_keeper; }
bool LockKeeper::Relaunched() { return g_relaunched; }

void LockKeeper::Adopt(int socket, int pid, bool holding, bool relaunched, const std::string& program,
                       const std::string& settingsFile) {
    if (g_keeper || socket < 0) return;
    g_keeper = new LockKeeper(socket, pid, program, settingsFile);
    g_keeper->holding_ = holding;
    g_relaunched = relaunched;
}

bool LockKeeper::send(const char* text, int fd) {
    if (socket_ < 0) return false;
    iovec io{const_cast<char*>(text), std::strlen(text)};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    return ::sendmsg(socket_, &m, MSG_NOSIGNAL) >= 0;
}

void LockKeeper::take(const char* message) {
    unsigned cover = 0, grab = 0;
    std::string_view stored;
    int offered = 0, code = 0, x = 0, y = 0;
    unsigned long keysym = 0;
    int textAt = 0;
    if (std::strncmp(message, "hello", 5) == 0) {
        // A keeper says what it is once, in its first message: a later
        // hello would undo what has been learnt since (a compositor's
        // refusal that told it offers no session lock).
        if (kind_ != Kind::Unknown) return;
        if (std::sscanf(message, "hello wayland %d", &offered) == 1) {
            kind_ = Kind::Wayland;
            lockOffered_ = offered == 1;
        } else if (std::sscanf(message, "hello %u %u", &cover, &grab) == 2) {
            kind_ = Kind::X11;
            grabWindow_ = grab;
        }
    } else if (std::sscanf(message, "reconnected %u %u", &cover, &grab) == 2) {
        // The keeper's X connection was closed by another client and made
        // again: its windows are new, and it is told the lock as a new
        // keeper would be.
        grabWindow_ = grab;
        tellLock();
    } else if (KeyMessage(message, &keysym, &textAt)) {
        // The text may be a character of the password being typed: wiped
        // once handed on.
        std::string text(message + textAt);
        if (key_) key_(std::uint32_t(keysym), text);
        core::Wipe(text);
    } else if (std::sscanf(message, "click %d %d", &x, &y) == 2) {
        if (click_) click_(x, y);
    } else if (std::sscanf(message, "refused %d", &code) == 1) {
        refusal_ = code;
        if (code == keeper::kRefusedNoSessionLock) lockOffered_ = false;
        // A new keeper taking over the lock its predecessor left: some
        // compositors (niri) let it only once their own locking is done,
        // a moment after the request. Asked again for a few seconds.
        if (sessionLocked_ && code == keeper::kRefusedByCompositor && ++takeoverTries_ < kTakeoverTries)
            QTimer::singleShot(kTakeoverPauseMs, qApp, [this] {
                if (sessionLocked_) send("lock");
            });
    } else if (std::strcmp(message, "ping") == 0) {
        send("pong");
    } else if (keeper::PasswordInMessage(message, &stored)) {
        std::u16string value = core::FromUtf8(stored);
        auto password = std::make_shared<const core::StoredPassword>(core::StoredPassword::FromStoredValue(value));
        core::Wipe(value);
        if (!password->isDamaged()) password_ = std::move(password);
    }
}

bool LockKeeper::sendPassword() {
    if (!password_) return false;
    std::string value = core::ToUtf8(password_->storedValue());
    const bool sent = keeper::SendPassword(socket_, value);
    core::Wipe(value);
    return sent;
}

void LockKeeper::lockPassword(std::shared_ptr<const core::StoredPassword> stored) {
    password_ = std::move(stored);
    sendPassword();
}

std::shared_ptr<const core::StoredPassword> LockKeeper::keptPassword(int waitMs) {
    // A value no lock is taken with is no answer: waited on past it.
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!password_ && socket_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || !await(keeper::kPasswordMessage, int(left))) break;
    }
    return password_;
}

bool LockKeeper::await(const char* answer, int ms) { return awaitAny({answer}, ms) == 0; }

int LockKeeper::awaitAny(std::initializer_list<const char*> answers, int ms) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (socket_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left < 0) return -1;
        pollfd p{socket_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char buffer[keeper::kMaxMessage + 1];
        const ssize_t n = ::recv(socket_, buffer, keeper::kMaxMessage, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            replace();
            return -1;
        }
        if (n < 0) continue;
        buffer[n] = '\0';
        take(buffer);
        int answered = -1, index = 0;
        for (const char* answer : answers) {
            if (answered < 0 && std::strncmp(buffer, answer, std::strlen(answer)) == 0) answered = index;
            ++index;
        }
        core::Wipe(buffer, sizeof buffer);  // it may have held the stored password
        if (answered >= 0) return answered;
    }
    return -1;
}

void LockKeeper::cover(std::uint32_t base, std::uint32_t mask) {
    covered_ = true;
    base_ = base;
    mask_ = mask;
    char text[keeper::kMaxMessage];
    std::snprintf(text, sizeof text, "cover %u %u", unsigned(base), unsigned(mask));
    send(text);
}

bool LockKeeper::handover() {
    if (!holding_) return true;
    holding_ = false;
    return send("handover") && await("released", 1000);
}

std::uint32_t LockKeeper::grabWindow(int waitMs) {
    if (!grabWindow_ && waitMs > 0) await("hello", waitMs);
    return grabWindow_;
}

void LockKeeper::locked(std::uint32_t grabWindow, int xConnection) {
    xConnection_ = xConnection;
    programGrab_ = grabWindow;
    holding_ = false;
    char text[keeper::kMaxMessage];
    std::snprintf(text, sizeof text, "locked %u", unsigned(grabWindow));
    send(text, xConnection);
}

void LockKeeper::hold() {
    holding_ = true;
    send("hold");
}

LockKeeper::Kind LockKeeper::kind(int waitMs) {
    if (kind_ == Kind::Unknown && waitMs > 0) await("hello", waitMs);
    return kind_;
}

void LockKeeper::showScreen(std::string message) {
    screen_ = std::move(message);
    send(screen_.c_str());
}

int LockKeeper::lockSession(int waitMs) {
    refusal_ = -1;
    if (!send("lock")) return -1;
    if (awaitAny({"locked", "refused"}, waitMs) != 0) return refusal_;
    sessionLocked_ = true;
    holding_ = false;  // the lock the keeper held for a locked start is the program's now
    return 0;
}

bool LockKeeper::unlockSession(int waitMs) {
    g_relaunched = false;  // the lock it was started for is over
    sessionLocked_ = false;
    holding_ = false;
    password_.reset();
    return send("unlock") && await("unlocked", waitMs);
}

void LockKeeper::onInput(std::function<void(std::uint32_t, const std::string&)> key,
                         std::function<void(int, int)> click) {
    key_ = std::move(key);
    click_ = std::move(click);
}

void LockKeeper::unlocked() {
    if (kind_ == Kind::Wayland) {
        unlockSession(1000);
        return;
    }
    g_relaunched = false;  // the lock it was started for is over
    covered_ = false;
    password_.reset();
    xConnection_ = -1;
    holding_ = false;
    if (send("unlocked") && !await("done", 1000)) closeKeeperDisplay();
}

// A keeper that does not answer the unlock (stopped, or hung) would leave its
// cover over the unlocked desktop, and take it up again when it goes on. The
// X server is asked to close the keeper's connection, which takes its cover,
// its grabs and its hold on the overlay with it; a keeper that goes on later
// reads the unlock first, finds its connection gone and, with no lock to
// keep, ends rather than connect again, and a new one is started then.
void LockKeeper::closeKeeperDisplay() {
    auto* x11 = qApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    auto* c = x11 ? x11->connection() : nullptr;
    // No window of the keeper's known: nothing is closed. (Closing "0"
    // would end every client that asked to be kept.)
    if (!c || !KeeperResource(grabWindow_, xcb_get_setup(c)->resource_id_base, xcb_get_setup(c)->resource_id_mask))
        return;
    std::fprintf(stderr, "ktvr: the lock keeper does not answer; its cover is taken away\n");
    xcb_kill_client(c, grabWindow_);
    // The root's word for the cover the keeper would have taken away itself.
    static const char name[] = "_KTVR_COVER";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr), &std::free};
    if (atom && atom->atom != XCB_NONE)
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
            xcb_delete_property(c, it.data->root, atom->atom);
    // Done once the server has answered a later request.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool LockKeeper::KeeperResource(std::uint32_t id, std::uint32_t ownBase, std::uint32_t ownMask) {
    return id != 0 && (id & ~ownMask) != (ownBase & ~ownMask);
}

void LockKeeper::refuse(const char* why) {
    std::fprintf(stderr, "ktvr: %s\nktvr: the lock cannot be taken back; the lock keeper keeps it\n", why);
    send("refused");
    std::_Exit(3);
}

void LockKeeper::watch() {
    if (notifier_ || socket_ < 0) return;
    auto* n = new QSocketNotifier(socket_, QSocketNotifier::Read);
    notifier_ = n;
    QObject::connect(n, &QSocketNotifier::activated, [this] {
        char buffer[keeper::kMaxMessage + 1];
        const ssize_t got = ::recv(socket_, buffer, keeper::kMaxMessage, MSG_DONTWAIT);
        if (got > 0) {
            buffer[got] = '\0';
            take(buffer);
            core::Wipe(buffer, sizeof buffer);  // it may have held the stored password
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            replace();
        }
    });
}

namespace {

// A keeper that has closed its socket may still be on its way out: it is
// waited for without blocking, now and every 100 ms for a while, so that no
// ended keeper stays behind as a zombie.
void ReapWhenEnded(pid_t pid, int triesLeft = 100) {
    if (::waitpid(pid, nullptr, WNOHANG) != 0 || triesLeft == 0) return;
    QTimer::singleShot(100, qApp, [pid, triesLeft] { ReapWhenEnded(pid, triesLeft - 1); });
}

}  // namespace

// The keeper ended: a new one is started and told what this one knew. The
// program holds its grabs and its lock screen covers every monitor meanwhile.
void LockKeeper::replace() {
    if (auto* n = static_cast<QSocketNotifier*>(notifier_)) {
        // Possibly inside its own signal: deleted once that has returned.
        n->setEnabled(false);
        n->deleteLater();
    }
    notifier_ = nullptr;
    ::close(socket_);
    socket_ = -1;
    if (pid_ > 0) ReapWhenEnded(pid_);
    // A keeper that ends before it has said hello cannot start here (no
    // display it can lock, say): a few tries, and the program goes on
    // without one rather than start keepers in a loop.
    failedStarts_ = kind_ == Kind::Unknown ? failedStarts_ + 1 : 0;
    kind_ = Kind::Unknown;
    if (failedStarts_ >= kMaxFailedStarts) {
        std::fprintf(stderr, "ktvr: the lock keeper cannot start; going on without it\n");
        return;
    }
    std::fprintf(stderr, "ktvr: the lock keeper ended; starting a new one\n");
    const KeeperProcess fresh = StartKeeper(program_, settings_);
    if (fresh.socket < 0) return;
    socket_ = fresh.socket;
    pid_ = fresh.pid;
    grabWindow_ = 0;
    tellLock();
    watch();
}

// What a keeper that knows nothing of the lock in force is told of it: a new
// one, or one that connected to the X server again.
void LockKeeper::tellLock() {
    sendPassword();
    if (covered_) cover(base_, mask_);
    if (xConnection_ >= 0) locked(programGrab_, xConnection_);
    if (holding_) send("hold");
    // A Wayland keeper: the compositor kept the session locked when the
    // last one ended, and the new one takes that lock over, showing the
    // lock screen as it stands.
    if (!screen_.empty()) send(screen_.c_str());
    takeoverTries_ = 0;
    if (sessionLocked_) send("lock");
}

}  // namespace platform
