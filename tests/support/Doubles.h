#pragma once
// Test doubles for the platform services: each records what the program asked
// of it and answers as the test says.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/LockDesktop.h"
#include "platform/MessageBox.h"
#include "platform/Session.h"
#include "platform/Sound.h"
#include "platform/Speech.h"
#include "platform/Tray.h"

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
    std::function<void()> onEnd;  // runs as the program ends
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

class FakeSpeech : public platform::SpeechService {
public:
    void speak(const QString& text) override { spoken.append(text); }
    QStringList spoken;
};

class FakeTray : public platform::TrayService {
public:
    struct Call {
        int message;
        platform::NotifyIconData data;
    };
    bool notifyIcon(int message, const platform::NotifyIconData& data) override {
        calls.append({message, data});
        return true;
    }
    QList<Call> calls;
};

class FakeLockDesktop : public platform::LockDesktop {
public:
    bool hideDesktop(QWidget*) override {
        events.append(QStringLiteral("hide"));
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
    bool refuse = false;
    bool hidden = false;
    bool saverRunning = false;
    QStringList events;
};

}  // namespace testing_support
