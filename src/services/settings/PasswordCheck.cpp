#include "services/settings/PasswordCheck.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "core/Wipe.h"
#include "services/settings/Secrets.h"

namespace platform {
namespace {

// One worker: checks never run side by side, so a burst of them costs no
// more memory than one.
QThreadPool& Workers() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);  // kept: a thread made while locked could fail
        return p;
    }();
    return *pool;
}

PasswordChecker* g_checker = nullptr;

}  // namespace

void ThreadPasswordChecker::check(std::shared_ptr<const core::StoredPassword> stored, QByteArray typed,
                                  QObject* context, std::function<void(bool)> done) {
    QPointer<QObject> receiver(context);
    Workers().start([stored = std::move(stored), typed = std::move(typed), receiver, done = std::move(done)]() mutable {
        const bool matches =
            core::PasswordMatches(*stored, std::string_view(typed.constData(), std::size_t(typed.size())));
        core::Wipe(typed.data(), std::size_t(typed.size()));
        // The hash went through this thread's registers and stack: a thread
        // started later would inherit the registers and spill them.
        settings::WipeWorkingState();
        // Back on the windows' thread, where alone the receiver may be looked
        // at: the answer is dropped if it is gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, done = std::move(done), matches] {
                if (receiver) done(matches);
            },
            Qt::QueuedConnection);
    });
}

PasswordChecker& passwordChecker() {
    static ThreadPasswordChecker thread;
    return g_checker ? *g_checker : thread;
}

void setPasswordChecker(PasswordChecker* checker) { g_checker = checker; }

}  // namespace platform
