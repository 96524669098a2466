/*
 * Puts the fixture's doubles in place of the platform services before each test and takes them out
 * afterwards, and lets a test act on windows that would block it. A helper such as whenModal
 * starts a real zero-interval QTimer and returns at once; the test then opens the window, whose
 * event loop turns the timer until the window is found and the action runs. Timers still waiting
 * sit in one shared list, which teardown empties so that no action leaks into the next test.
 */
#include "AppFixture.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "services/guard/CrashGuard.h"
#include "services/guard/Steps.h"
#include "lockengine/LockDesktop.h"
#include "services/runtime/MessageBox.h"
#include "lockengine/Monitors.h"
#include "services/settings/ProgramFolder.h"
#include "services/desktop/SystemInformation.h"
#include "services/desktop/Shell.h"
#include "services/session/LoginSession.h"
#include "services/session/Session.h"
#include "services/desktop/Sound.h"
#include "services/desktop/Speech.h"
#include "services/runtime/Timer.h"
#include "services/desktop/Tray.h"
#include "services/settings/Options.h"
#include "services/settings/Settings.h"

namespace testing_support {

void AppFixture::SetUp() {
    // A failure here leaves SetUp before any double is installed; GoogleTest then skips the test
    // body but still calls TearDown.
    ASSERT_TRUE(folder.isValid());
    platform::setProgramFolder(folder.path());
    clock.idleTimersSleep = qEnvironmentVariableIsSet("KTVR_TEST_IDLE_TIMERS_SLEEP");
    platform::setClock(&clock);
    platform::setMessageBoxes(&boxes);
    platform::setSession(&session);
    platform::setSound(&sound);
    platform::setSpeech(&speech);
    platform::setPasswordChecker(&passwordChecks);
    platform::setTray(&tray);
    platform::setLockDesktop(&desktop);
    platform::setLoginSession(&login);
    platform::setShell(&shell);
    platform::setSystemInformation(&systemInformation);
    // The running options are read from this test's settings file.
    settings::forgetOptions();
}

void AppFixture::TearDown() {
    // Goes first, since a leftover action may refer to locals of the test body, which has already
    // returned.
    cancelPendingModalActions();
    // Process-wide state that a test may have changed.
    guard::RemoveCrashGuard();
    guard::ClearErr();
    platform::setProgramFolder(QString());
    platform::setUserFolder(QString());
    // The doubles are members of the fixture and die with it, so no service may keep pointing at
    // them.
    platform::setClock(nullptr);
    platform::setMessageBoxes(nullptr);
    platform::setSession(nullptr);
    platform::setSound(nullptr);
    platform::setSpeech(nullptr);
    platform::setPasswordChecker(nullptr);
    platform::setTray(nullptr);
    platform::setLockDesktop(nullptr);
    platform::setLoginSession(nullptr);
    platform::setShell(nullptr);
    platform::setSystemInformation(nullptr);
    platform::setMonitors(nullptr);
    settings::forgetOptions();
}

QString AppFixture::settingsPath() const { return settings::SettingsFilePath(); }

void AppFixture::writeSettings(const QString& text) {
    QFile f(settingsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
}

QString AppFixture::setting(const QString& key) const { return settings::ReadSetting(key); }

namespace {
// A timer that has run its action deletes itself and its entry turns null, which delete then
// ignores.
QList<QPointer<QTimer>> g_pending;
}

void cancelPendingModalActions() {
    for (const QPointer<QTimer>& t : g_pending) delete t;
    g_pending.clear();
}

std::shared_ptr<bool> whenModal(std::function<void(QWidget*)> action) {
    auto ran = std::make_shared<bool>(false);
    // A modal window already up is remembered, so a call from inside it waits for the next one.
    QWidget* before = QApplication::activeModalWidget();
    auto* poll = new QTimer;
    g_pending.append(poll);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, before, action, ran] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible()) return;
        // Stopped before the action, so that it runs once even if the action turns the event loop;
        // deleted later, as the timer owns the closure now running.
        poll->stop();
        poll->deleteLater();
        *ran = true;
        action(modal);
    });
    poll->start();
    return ran;
}

}  // namespace testing_support

namespace testing_support {

void clearQuitRequest() {
    // The application's own loop clears the request as it starts and ends.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

std::shared_ptr<bool> whenPopup(QMenu* menu, std::function<void(QMenu*)> action) {
    auto ran = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    g_pending.append(poll);
    poll->setInterval(0);
    QPointer<QMenu> watched(menu);
    QObject::connect(poll, &QTimer::timeout, [poll, watched, action, ran] {
        // The active popup is the topmost one, so a menu with an open submenu does not match.
        if (!watched || QApplication::activePopupWidget() != watched.data() || !watched->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        *ran = true;
        action(watched.data());
    });
    poll->start();
    return ran;
}

std::shared_ptr<bool> chooseFromPopup(QMenu* root, QAction* item) {
    auto clickOn = [](QMenu* menu, QAction* action) {
        const QPoint at = menu->actionGeometry(action).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    };
    QMenu* holder = nullptr;
    for (QObject* o : item->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o)) holder = m;
    if (holder == root || !holder) return whenPopup(root, [item, clickOn](QMenu* m) { clickOn(m, item); });
    auto done = std::make_shared<bool>(false);
    // The flag is set only for the click on the item itself, not for the opening of its submenu.
    // The wait for the submenu is in place before the click that opens it.
    whenPopup(root, [holder, item, clickOn, done](QMenu* m) {
        whenPopup(holder, [item, clickOn, done](QMenu* sub) {
            *done = true;
            clickOn(sub, item);
        });
        clickOn(m, holder->menuAction());
    });
    return done;
}

}  // namespace testing_support
