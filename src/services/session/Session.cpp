#include "services/session/Session.h"

#include "services/session/LockRequest.h"
#include "services/session/StartChecks.h"
#include "services/runtime/Timer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>     // for open
#include <sys/file.h>  // for flock
#include <unistd.h>    // for getuid, _exit

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace platform {
namespace {

// The claim of the running copy: a lock file held with flock. The kernel drops
// the lock when the process ends, however it ends, and two copies started at
// the same moment cannot both get it.
QString claimPath() {
    // The runtime folder belongs to the user alone, so no one else can hold
    // the claim in our name.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QString::fromStdString(ClaimFileIn(QFile::encodeName(dir).toStdString(), ::getuid(),
                                              qEnvironmentVariable("DISPLAY", QStringLiteral("none")).toStdString()));
}

class LinuxSession final : public SessionService {
public:
    LinuxSession() = default;
    LinuxSession(const LinuxSession&) = delete;
    LinuxSession& operator=(const LinuxSession&) = delete;
    ~LinuxSession() override {
        if (listener_ >= 0) {
            notifier_.reset();
            ::close(listener_);
            ::unlink(socketPath_.c_str());
        }
        if (fd_ >= 0) ::close(fd_);
    }

    bool previousInstanceRunning() override {
        if (fd_ >= 0) return false;
        const QByteArray path = QFile::encodeName(claimPath());
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;  // cannot tell: let this copy run
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return true;
        }
        fd_ = fd;
        return false;
    }

    int cleanBootMode() override {
        QFile f(QStringLiteral("/proc/cmdline"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return bootModeFromCommandLine(QString::fromLocal8Bit(f.readAll()));
    }

    void endProgram(int exitCode) override {
        // Still held by this copy: the claim says so.
        if (listener_ >= 0) ::unlink(socketPath_.c_str());
        std::fflush(nullptr);
        ::_exit(exitCode);
    }

    void watchLockRequests(std::function<void(LockAnswer)> onLock) override {
        onLock_ = std::move(onLock);
        listen();
    }

    void watchShowRequests(std::function<void()> onShow) override {
        onShow_ = std::move(onShow);
        listen();
    }

    bool showRunningCopy() override {
        const std::string socket = LockRequestSocket();
        return !socket.empty() && SendShowRequest(socket, 3000) == LockRequestResult::Done;
    }

private:
    // One listener for both kinds of request, for the copy holding the claim.
    void listen() {
        if (listener_ >= 0 || fd_ < 0) return;
        socketPath_ = LockRequestSocket();
        listener_ = ListenForLockRequests(socketPath_);
        if (listener_ < 0) return;
        notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            const int connection = AcceptLockRequest(listener_);
            if (connection >= 0) {
                serve(connection, notifier_.get());
            } else if (errno == EMFILE || errno == ENFILE) {
                // No descriptor for it: the caller stays queued, and the
                // listener would wake us at once again. Look again later.
                notifier_->setEnabled(false);
                QTimer::singleShot(1000, notifier_.get(), [this] { notifier_->setEnabled(true); });
            }
        });
    }

    // Reads the request as it comes; a client that sends nothing useful is
    // let go after a second.
    void serve(int connection, QObject* parent) {
        auto* reader = new QSocketNotifier(connection, QSocketNotifier::Read, parent);
        auto open = std::make_shared<bool>(true);
        auto finish = [reader, connection, open] {
            if (!std::exchange(*open, false)) return;
            reader->setEnabled(false);
            reader->deleteLater();
            ::close(connection);
        };
        // Should the listener go first, its readers go with it.
        QObject::connect(reader, &QObject::destroyed, [connection, open] {
            if (std::exchange(*open, false)) ::close(connection);
        });
        Timer* timeLimit = newTimer(reader, 1000, true);
        QObject::connect(timeLimit, &Timer::timeout, reader, finish);
        auto received = std::make_shared<std::string>();
        QObject::connect(reader, &QSocketNotifier::activated, reader,
                         [this, connection, received, finish, timeLimit, reader, open] {
                             const int result = ReadLockRequest(connection, *received);
                             if (result < 0) return;
                             if (result == kShowRequested && onShow_) {
                                 onShow_();
                                 AnswerLockRequest(connection, true);
                                 finish();
                                 return;
                             }
                             if (result != kLockRequested || !onLock_) {
                                 finish();
                                 return;
                             }
                             // The caller waits for the outcome: kept open until the answer.
                             timeLimit->setEnabled(false);
                             reader->setEnabled(false);
                             onLock_([connection, finish, open](bool locked) {
                                 if (!*open) return;  // the listener went, and the connection with it
                                 AnswerLockRequest(connection, locked);
                                 finish();
                             });
                         });
    }

    int fd_ = -1;
    int listener_ = -1;
    std::string socketPath_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(LockAnswer)> onLock_;
    std::function<void()> onShow_;
};

SessionService* g_session = nullptr;

}  // namespace

QString NormalisedDisplay(const QString& display) {
    return QString::fromStdString(NormalisedDisplayName(display.toStdString()));
}

int bootModeFromCommandLine(const QString& cmdline) { return BootModeOf(cmdline.toStdString()); }

std::unique_ptr<SessionService> newDesktopSession() { return std::make_unique<LinuxSession>(); }

SessionService& session() {
    static LinuxSession real;
    return g_session ? *g_session : real;
}

void setSession(SessionService* service) { g_session = service; }

}  // namespace platform
