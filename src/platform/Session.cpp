#include "platform/Session.h"

#include "platform/StartChecks.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>     // for open
#include <sys/file.h>  // for flock
#include <unistd.h>    // for getuid, _exit

#include <cstdio>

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
        std::fflush(nullptr);
        ::_exit(exitCode);
    }

private:
    int fd_ = -1;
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
