#include "lockengine/wayland/WaylandLockDesktop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdio>
#include <cstdlib>

#include "lockengine/DesktopKind.h"
#include "lockengine/KeeperProtocol.h"
#include "lockengine/LockKeeper.h"
#include "lockengine/wayland/LockScreenModel.h"
#include "services/session/LoginSession.h"
#include "services/settings/Secrets.h"

namespace platform {
namespace {

// The xkb keysyms of the keys the lock screen tells apart by more than
// their text.
constexpr std::uint32_t kKeysymBackSpace = 0xff08, kKeysymTab = 0xff09, kKeysymReturn = 0xff0d, kKeysymEscape = 0xff1b,
                        kKeysymDelete = 0xffff, kKeysymKeypadEnter = 0xff8d;

int QtKeyOf(std::uint32_t keysym, const QString& text) {
    switch (keysym) {
        case kKeysymReturn: return Qt::Key_Return;
        case kKeysymKeypadEnter: return Qt::Key_Enter;
        case kKeysymBackSpace: return Qt::Key_Backspace;
        case kKeysymTab: return Qt::Key_Tab;
        case kKeysymEscape: return Qt::Key_Escape;
        case kKeysymDelete: return Qt::Key_Delete;
        default: break;
    }
    // Qt names a printable key by its upper-case character.
    if (text.size() == 1) return text.at(0).toUpper().unicode();
    return Qt::Key_unknown;
}

}  // namespace

WaylandLockDesktop* WaylandLockDesktop::create() {
    if (!WaylandSession()) return nullptr;
    return new WaylandLockDesktop;
}

LockKeeper* WaylandLockDesktop::keeper() const {
    LockKeeper* k = LockKeeper::instance();
    if (!k) return nullptr;
    // The keeper is given time to say what it is at the first question
    // only; after that the answer is what has been heard (the event loop
    // takes a later hello). A keeper that lives but says nothing would
    // otherwise hold the program up at every question, and supported() is
    // asked at each change of the delay on sleep.
    const int wait = helloAwaited_ ? 0 : kHelloTimeoutMs;
    helloAwaited_ = true;
    return k->kind(wait) == LockKeeper::Kind::Wayland ? k : nullptr;
}

bool WaylandLockDesktop::supported() const {
    const LockKeeper* k = keeper();
    return k && k->sessionLockOffered();
}

std::string WaylandLockDesktop::unsupportedReason() const { return keeper() ? kNoSessionLock : kNoWaylandKeeper; }

bool WaylandLockDesktop::hideDesktop(QWidget* lockScreen) {
    lastFailure_ = FailureReason::NotTaken;
    LockKeeper* k = keeper();
    if (!lockScreen || !k || !k->sessionLockOffered()) return false;
    lock_ = lockScreen;
    // Never a window of its own: the keeper's lock surfaces show it.
    lockScreen->setAttribute(Qt::WA_DontShowOnScreen, true);
    k->onInput([this](std::uint32_t keysym, const std::string& text) { deliverKey(keysym, text); },
               [this](int x, int y) { deliverClick(x, y); });
    lastScreen_.clear();
    sendScreen();
    const int refusal = k->lockSession(kLockTimeoutMs);
    if (refusal != 0) {
        std::fprintf(stderr, "ktvr: the compositor did not lock the session (keeper's answer %d)\n", refusal);
        // The compositor refuses a second lock while another locker holds one.
        if (refusal == keeper::kRefusedByCompositor) lastFailure_ = FailureReason::HeldByAnotherClient;
        k->onInput(nullptr, nullptr);
        lock_ = nullptr;
        return false;
    }
    // Whatever changes on the lock screen from here on is shown: looked at
    // each time the event loop has handled what woke it (a tick, a key, a
    // caption's end) and is about to wait again, so an idle lock costs
    // nothing.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        idle_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { sendScreen(); });
    engaged_ = true;
    lastFailure_ = FailureReason::None;
    return true;
}

void WaylandLockDesktop::showDesktop() {
    disconnect(idle_);
    engaged_ = false;
    lock_ = nullptr;
    if (LockKeeper* k = LockKeeper::instance()) {
        k->onInput(nullptr, nullptr);
        if (!k->unlockSession(kUnlockTimeoutMs))
            std::fprintf(stderr, "ktvr: the lock keeper did not confirm the unlock\n");
    }
}

void WaylandLockDesktop::setScreenSaverRunning(bool running) { loginSession().setLockedHint(running); }

void WaylandLockDesktop::sendScreen() {
    LockKeeper* k = LockKeeper::instance();
    if (!lock_ || !k) return;
    std::string message = lockengine::screen::ScreenMessage(DescribeLockScreen(*lock_));
    if (message.empty() || message == lastScreen_) return;
    k->showScreen(message);
    lastScreen_ = std::move(message);
}

void WaylandLockDesktop::deliverKey(std::uint32_t keysym, const std::string& text) {
    if (!lock_) return;
    QString typed = QString::fromStdString(text);
    if (keysym == kKeysymReturn || keysym == kKeysymKeypadEnter) typed = QStringLiteral("\r");
    const int key = QtKeyOf(keysym, typed);
    // As the window system would send it: to the focus widget of the box
    // open over the lock, or else of the lock screen, or to that window
    // itself when nothing inside has the focus.
    const BoxOverLock over = BoxOver(*lock_);
    QWidget* window = over.window ? over.window : lock_.data();
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QPointer<QWidget> still(target);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QApplication::sendEvent(target, &press);
    // The press may have closed the box, or moved the focus.
    if (still) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QApplication::sendEvent(still, &release);
    }
    settings::WipeText(typed);
}

void WaylandLockDesktop::deliverClick(int x, int y) {
    if (!lock_) return;
    // On the box open over the lock, if any; else on the lock screen. A
    // click beside the box goes nowhere, as the box is modal.
    const BoxOverLock over = BoxOver(*lock_);
    QWidget* window = lock_;
    QPoint inWindow(x, y);
    if (over.window) {
        inWindow -= over.origin;
        if (!over.window->rect().contains(inWindow)) return;
        window = over.window;
    }
    QWidget* target = window->childAt(inWindow);
    if (!target) target = window;
    const QPointF local = target->mapFrom(window, QPointF(inWindow));
    const QPointF global = window->mapToGlobal(QPointF(inWindow));
    // A press and a release where the click was: each control does what a
    // click does to it (a button is pressed; the box takes the focus).
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QPointer<QWidget> still(target);
    if (still) {
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(still, &release);
    }
}

}  // namespace platform
