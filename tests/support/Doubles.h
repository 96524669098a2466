#pragma once
// Test doubles for the platform services: each records what the program asked
// of it and answers as the test says.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "lockengine/LockDesktop.h"
#include "services/session/LoginSession.h"
#include "services/runtime/MessageBox.h"
#include "services/settings/PasswordCheck.h"
#include "lockengine/Monitors.h"
#include "services/desktop/SystemInformation.h"
#include "services/session/Session.h"
#include "services/desktop/Shell.h"
#include "services/desktop/Sound.h"
#include "services/desktop/Speech.h"
#include "services/desktop/Tray.h"

namespace testing_support {

struct ShownBox {
    QString prompt;
    int style;
    QString title;
};

// Message boxes answered from a script. An answer may be a function, run
// while the box is "open" (time can move on inside it, as in a real box).
class ScriptedMessageBoxes : public platform::MessageBoxService {
public:
    using Answer = std::function<int(const ShownBox&)>;
    int show(const QString& prompt, int style, const QString& title) override;
    void answer(int button) {
        answers.append([button](const ShownBox&) { return button; });
    }
    void answer(Answer fn) { answers.append(std::move(fn)); }
    QStringList prompts() const;

    QList<ShownBox> shown;
    QList<Answer> answers;  // unanswered boxes get their first button
};

class FakeSession : public platform::SessionService {
public:
    bool previousInstanceRunning() override { return otherCopyRunning; }
    int cleanBootMode() override { return bootMode; }
    void endProgram(int exitCode) override {
        if (onEnd) onEnd();
        ended = true;
        this->exitCode = exitCode;
    }
    void watchLockRequests(std::function<void(LockAnswer)> onLock) override {
        lockRequest = nullptr;
        if (onLock) lockRequest = [this, onLock] { onLock([this](bool locked) { lockAnswers.push_back(locked); }); };
    }
    void watchShowRequests(std::function<void()> onShow) override { showRequest = std::move(onShow); }
    bool showRunningCopy() override {
        ++showsAsked;
        return true;
    }
    std::function<void()> showRequest;  // what a second start would reach, once watched
    int showsAsked = 0;                 // how often this copy asked another to show itself
    std::function<void()> onEnd;        // runs as the program ends
    std::function<void()> lockRequest;  // what a ktvr --lock would reach, once watched
    std::vector<bool> lockAnswers;      // what each of them was told: locked or not
    bool otherCopyRunning = false;
    int bootMode = 0;
    bool ended = false;
    int exitCode = -1;
};

class FakeSound : public platform::SoundService {
public:
    void playFileAsync(const QString& path) override {
        played.append(path);
        if (onPlay) onPlay();
    }
    QStringList played;
    std::function<void()> onPlay;  // may raise an error, as a broken sound device would
};

// Answers at once, on the caller's thread: the window tests see each
// check's answer within the tick that asked for it.
class ImmediatePasswordChecker : public platform::PasswordChecker {
public:
    void check(std::shared_ptr<const core::StoredPassword> stored, QByteArray typed, QObject*,
               std::function<void(bool)> done) override {
        ++checks;
        const bool matches =
            core::PasswordMatches(*stored, std::string_view(typed.constData(), std::size_t(typed.size())));
        typed.fill('\0');  // taken, and wiped once checked, as the real one does
        done(matches);
    }
    int checks = 0;
};

class FakeSpeech : public platform::SpeechService {
public:
    void speak(const QString& text) override { spoken.append(text); }
    QStringList spoken;
};

class FakeTray : public platform::TrayService {
public:
    enum Change { Added, Removed };
    struct Call {
        Change change;
        platform::TrayIcon icon;
    };
    bool addIcon(const platform::TrayIcon& icon) override {
        calls.append({Added, icon});
        return true;
    }
    void removeIcon(const platform::TrayIcon& icon) override { calls.append({Removed, icon}); }
    bool available() override { return hostPresent; }
    // A tray host comes or goes, as the desktop would tell it.
    void setHostPresent(bool present) {
        hostPresent = present;
        if (onAvailabilityChanged) onAvailabilityChanged();
    }
    QList<Call> calls;
    bool hostPresent = true;
};

class FakeLockDesktop : public platform::LockDesktop {
public:
    bool hideDesktop(QWidget*) override {
        events.append(QStringLiteral("hide"));
        // What happens while the desktop is taken: the real one lets the
        // event loop turn while it waits for a grab.
        if (onHide) onHide();
        if (refuse) return false;
        hidden = true;
        return true;
    }
    void showDesktop() override {
        events.append(QStringLiteral("show"));
        hidden = false;
    }
    void setScreenSaverRunning(bool running) override {
        events.append(running ? QStringLiteral("saver on") : QStringLiteral("saver off"));
        saverRunning = running;
    }
    bool engaged() const override { return hidden; }
    bool supported() const override { return isSupported; }
    bool onScreen(QWidget*) override { return showsLock; }
    platform::FailureReason lastFailure() const override { return refuse ? failure : platform::FailureReason::None; }
    bool refuse = false;  // hideDesktop() fails, for `failure`
    platform::FailureReason failure = platform::FailureReason::HeldByAnotherClient;
    bool isSupported = true;
    bool showsLock = true;  // the display shows the lock screen where it stays
    std::function<void()> onHide;
    bool hidden = false;
    bool saverRunning = false;
    QStringList events;
};

// The login manager as the test plays it: the handlers the program gave it,
// and what it was asked for.
class FakeLoginSession : public platform::LoginSession {
public:
    void watch(Handlers h) override {
        handlers = std::move(h);
        watched = true;
    }
    void holdSleepDelay(bool hold) override {
        if (hold != delayHeld) events.append(hold ? QStringLiteral("delay held") : QStringLiteral("delay released"));
        delayHeld = hold;
    }
    // The lock core, which sends it, is itself a double in the window tests.
    void setLockedHint(bool) override {}
    // The login manager's signals.
    void lock() {
        if (handlers.lock) handlers.lock();
    }
    void unlock() {
        if (handlers.unlock) handlers.unlock();
    }
    void prepareForSleep(bool start) {
        if (handlers.prepareForSleep) handlers.prepareForSleep(start);
    }

    Handlers handlers;
    bool watched = false;
    bool delayHeld = false;
    QStringList events;
};

// Monitors of a test's own, and the pointer somewhere on them.
class FakeMonitors : public platform::MonitorService {
public:
    QList<platform::Monitor> monitors() override { return list; }
    QPoint pointer() override { return pointerAt; }
    QList<platform::Monitor> list;
    QPoint pointerAt;
};

// Records what was opened and started; opens nothing.
class FakeShell : public platform::ShellService {
public:
    struct Opened {
        QString document;
        QString workingFolder;
    };
    int openDocument(const QString& document, const QString& workingFolder) override {
        opened.append({document, workingFolder});
        return platform::kShellOpened;
    }
    bool startProgram(const QString& path) override {
        started.append(path);
        return startSucceeds;
    }
    QStringList documents() const {
        QStringList out;
        for (const Opened& o : opened) out.append(o.document);
        return out;
    }
    QList<Opened> opened;
    QStringList started;
    bool startSucceeds = true;
};

// The system information program the test gives (empty: none), and how
// often it was asked for.
class FakeSystemInformation : public platform::SystemInformationService {
public:
    QString programPath() override {
        ++asked;
        return program;
    }
    QString program;
    int asked = 0;
};

}  // namespace testing_support
