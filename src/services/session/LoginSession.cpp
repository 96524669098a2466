#include "services/session/LoginSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QObject>

#include <unistd.h>

#include <optional>
#include <utility>

namespace platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
// The caller's own session, as the login manager finds it; used until the
// session's own path is known.
const QString kAutoSession = QStringLiteral("/org/freedesktop/login1/session/auto");
// How long a question that must be answered before the program goes on waits.
constexpr int kAskMs = 500;

// logind on the system bus. Every call but the end of LockedHint is
// asynchronous, and that one waits half a second at most: a slow or missing
// login manager never holds up the program.
class Logind final : public QObject, public LoginSession {
    Q_OBJECT
public:
    Logind() : bus_(QDBusConnection::systemBus()) {}

    void watch(Handlers handlers) override {
        handlers_ = std::move(handlers);
        if (watching_ || !bus_.isConnected()) return;
        watching_ = true;
        // Who owns the login manager's name now, and whenever that changes.
        auto* owners = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) { owner_ = owner; });
        call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                            QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
                 << kService,
             [this](const QDBusMessage& reply) {
                 if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
                     owner_ = reply.arguments().at(0).toString();
             });
        bus_.connect(kService, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
                     SLOT(onPrepareForSleep(bool, QDBusMessage)));
        findSession();
    }

    void holdSleepDelay(bool hold) override {
        delayWanted_ = hold;
        if (!hold) {
            delay_ = QDBusUnixFileDescriptor();  // closing the last copy ends the delay
            return;
        }
        if (delay_.isValid() || delayAsked_ || !bus_.isConnected()) return;
        delayAsked_ = true;
        QDBusMessage inhibit =
            QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("Inhibit"));
        inhibit << QStringLiteral("sleep") << QStringLiteral("KTVR")
                << QStringLiteral("Locks the screen before the system sleeps") << QStringLiteral("delay");
        call(inhibit, [this](const QDBusMessage& reply) {
            delayAsked_ = false;
            QDBusUnixFileDescriptor fd;
            if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
                fd = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().at(0));
            if (!fd.isValid()) {
                delayWanted_ = false;
                return;
            }
            // Let go of at once if it is no longer wanted; ask again if it
            // went and came back while the answer was on its way.
            if (delayWanted_) delay_ = fd;
        });
    }

    void setLockedHint(bool locked) override {
        if (!bus_.isConnected()) return;
        // While the session is being looked for, the flag waits for it.
        if (findingSession_) {
            pendingHint_ = locked;
            return;
        }
        sendLockedHint(locked);
    }

    std::string sessionType() override {
        if (!bus_.isConnected()) return {};
        QString path = sessionPath_;
        if (path.isEmpty()) {
            const QDBusMessage reply = bus_.call(sessionQuery(), QDBus::Block, kAskMs);
            if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
                path = qdbus_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
        }
        if (path.isEmpty()) return {};
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kSession << QStringLiteral("Type");
        const QDBusMessage reply = bus_.call(get, QDBus::Block, kAskMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return {};
        return qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toString().toStdString();
    }

private slots:
    void onLock(const QDBusMessage& message) {
        if (fromLoginManager(message) && handlers_.lock) handlers_.lock();
    }
    void onUnlock(const QDBusMessage& message) {
        if (fromLoginManager(message) && handlers_.unlock) handlers_.unlock();
    }
    void onPrepareForSleep(bool start, const QDBusMessage& message) {
        if (fromLoginManager(message) && handlers_.prepareForSleep) handlers_.prepareForSleep(start);
    }

private:
    void sendLockedHint(bool locked) {
        QDBusMessage set = QDBusMessage::createMethodCall(
            kService, sessionPath_.isEmpty() ? kAutoSession : sessionPath_, kSession, QStringLiteral("SetLockedHint"));
        set << locked;
        if (locked) {
            bus_.asyncCall(set);
            return;
        }
        // The end of a lock may be the last thing the program does before it
        // ends (a request to end kept until the unlock): waited for, briefly,
        // so that it is sure to have left.
        bus_.call(set, QDBus::Block, 500);
    }

    // The bus itself names the sender of every message: one that is not the
    // present owner of the login manager's name is someone else's.
    bool fromLoginManager(const QDBusMessage& message) const {
        return !owner_.isEmpty() && message.service() == owner_;
    }

    // The program's own session: the one the environment names, else the one
    // this process belongs to.
    static QDBusMessage sessionQuery() {
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        return id.isEmpty()
                   ? QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetSessionByPID"))
                         << quint32(::getpid())
                   : QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetSession"))
                         << id;
    }

    void findSession() {
        findingSession_ = true;
        call(sessionQuery(), [this](const QDBusMessage& reply) {
            findingSession_ = false;
            QString path;
            if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
                path = qdbus_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
            if (!path.isEmpty()) {
                sessionPath_ = path;
                bus_.connect(kService, sessionPath_, kSession, QStringLiteral("Lock"), this,
                             SLOT(onLock(QDBusMessage)));
                bus_.connect(kService, sessionPath_, kSession, QStringLiteral("Unlock"), this,
                             SLOT(onUnlock(QDBusMessage)));
            }
            if (pendingHint_) sendLockedHint(*std::exchange(pendingHint_, std::nullopt));
        });
    }

    template <typename OnReply>
    void call(const QDBusMessage& message, OnReply onReply) {
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, onReply] {
            watcher->deleteLater();
            onReply(watcher->reply());
        });
    }

    QDBusConnection bus_;
    Handlers handlers_;
    bool watching_ = false;
    QString owner_;
    QString sessionPath_;
    bool findingSession_ = false;
    std::optional<bool> pendingHint_;  // asked for while the session was being looked for
    QDBusUnixFileDescriptor delay_;
    bool delayWanted_ = false;
    bool delayAsked_ = false;
};

LoginSession* g_session = nullptr;

}  // namespace

LoginSession& loginSession() {
    if (g_session) return *g_session;
    static Logind* real = new Logind;  // lives as long as the program
    return *real;
}

void setLoginSession(LoginSession* session) { g_session = session; }

}  // namespace platform

#include "LoginSession.moc"
