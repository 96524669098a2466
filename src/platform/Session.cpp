#include "platform/Session.h"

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
    QString display = NormalisedDisplay(qEnvironmentVariable("DISPLAY", QStringLiteral("none")));
    for (QChar& c : display)
        if (!c.isLetterOrNumber()) c = QLatin1Char('_');
    // The runtime folder belongs to the user alone, so no one else can hold
    // the claim in our name.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(dir).filePath(QStringLiteral("ktvr-%1-%2.lock").arg(::getuid()).arg(display));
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
    // [host]:display[.screen]; every screen of a display is the one display,
    // and the local host has several spellings.
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return display;
    QString host = display.left(colon).toLower();
    QString number = display.mid(colon + 1);
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    if (dot >= 0) number.truncate(dot);
    if (host == QStringLiteral("unix") || host == QStringLiteral("localhost") || host == QStringLiteral("127.0.0.1"))
        host.clear();
    bool isNumber = false;
    const uint n = number.toUInt(&isNumber);
    return host + QLatin1Char(':') + (isNumber ? QString::number(n) : number);
}

int bootModeFromCommandLine(const QString& cmdline) {
    static const QStringList rescue = {
        QStringLiteral("single"), QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("1"),
        QStringLiteral("-s"), QStringLiteral("emergency"), QStringLiteral("rescue"), QStringLiteral("-b"),
        QStringLiteral("systemd.unit=rescue.target"), QStringLiteral("systemd.unit=emergency.target"),
        QStringLiteral("systemd.unit=runlevel1.target")};
    for (const QString& word : cmdline.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (rescue.contains(word.trimmed())) return 1;
    return 0;
}

std::unique_ptr<SessionService> newDesktopSession() { return std::make_unique<LinuxSession>(); }

SessionService& session() {
    static LinuxSession real;
    return g_session ? *g_session : real;
}

void setSession(SessionService* service) { g_session = service; }

}  // namespace platform
