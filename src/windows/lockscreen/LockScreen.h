#pragma once
// The lock screen. Shown modally while the system is locked: Enter opens the
// password entry for the configured seconds, a matching password is accepted
// at the next one-second tick, and "Activate" unlocks. It covers every monitor
// and lays itself out on one; its owner hears of the unlock by Unlocked().
#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "windows/lockscreen/PasswordBox.h"
#include "windows/lockscreen/SpokenCaption.h"
#include "services/settings/Password.h"
#include "services/settings/Secrets.h"

class QFrame;
class QLabel;
class QPushButton;

namespace platform {
class Timer;
}

namespace lock {

class LockScreen : public QDialog {
    Q_OBJECT
public:
    explicit LockScreen(QWidget* owner = nullptr);
    ~LockScreen() override;

    QLabel* topBand;  // "Kestrovane System Lock"
    QFrame* leftBand;
    QFrame* rightBand;
    QLabel* bottomBand;
    QLabel* lockedMessage;        // "Your system is now locked. ..."
    QLabel* enterHint;            // "To enter a password, press 'enter'."
    QLabel* passwordLabel;        // "Password:"
    PasswordBox* passwordBox;     // the password, masked; typed keys only
    QPushButton* activateButton;  // "Activate"
    QLabel* secondsLine;          // the seconds allowed, then the countdown of the entry
    QLabel* spokenLine;           // what was last spoken, for a few seconds
    SpokenCaption* caption;       // shows each spoken text on spokenLine
    // Before Enter: every 10 ms, take the focus back and show the seconds.
    platform::Timer* focusTimer;
    // The same once "5" has added seconds, until Enter.
    platform::Timer* focusTimerAfterFive;
    // After Enter: once a second, count down and check what has been typed.
    platform::Timer* entryTimer;

    std::int16_t secondsAllowed = 0;
    QString lockCount;
    bool isLocked = false;
    settings::StoredPassword storedPassword;

    // Keys as typed characters: Enter opens the entry, "5" adds five seconds.
    static constexpr int kEnterKey = 13;
    static constexpr int kAddSecondsKey = '5';

    // Seconds allowed when the setting holds no number.
    static constexpr std::int16_t kDefaultSeconds = 30;

    // Says that no lock can be opened with the stored password as it is.
    static void TellPasswordUnusable(const settings::StoredPassword& password);

    // Reads the settings and takes the desktop. False when the system could
    // not be locked; the user has been told and nothing is held.
    bool start();

    // True while a lock screen takes the desktop (it may wait a while for a
    // grab another client holds, and the event loop turns meanwhile), not
    // while it reads the settings or says why it could not lock.
    static bool TakingDesktop();
    // OnScreen() has been sent for this lock.
    bool ShownOnScreen() const { return shownOnScreen_; }

signals:
    // The lock's first frame is on the screen: painted, and carried out by
    // the display where the lock screen stays. The session is called locked
    // from here on.
    void OnScreen();

    // "Activate" has given the desktop back and closed the lock screen; the
    // count of locks is written right after.
    void Unlocked();

public slots:
    // A key the window previews, as its character (kEnterKey for Enter).
    void typedKey(int key);
    void focusTick();
    void focusTickAfterFive();
    void entryTick();
    // Gives the desktop back, closes the window and counts the lock.
    void activateClicked();
    // True when the window may close: only once the password was accepted.
    bool mayClose();
    void lostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

public:
    void reject() override;
    void done(int result) override;

private:
    // The seconds secondsLine shows: the seconds allowed before Enter, then
    // what is left of the entry, one less at each tick.
    int secondsLeft_ = 0;
    void showSecondsLeft(int seconds);
    // Places the bands and the controls on the monitor they belong on.
    void LayOut();
    void ShowDesktop(bool show);
    void SetScreenSaverRunning(bool running);
    void TakeFocus();
    // Speaks `text` and shows it on the screen as well.
    void Say(const QString& text);
    // Wakes the 10 ms timers: something their tick reads has changed.
    void PokeFocusTimers();
    // Checks the box's text off this thread, then calls `then` with the answer.
    void CheckTypedPassword(std::function<void(bool matches)> then);
    // The rest of an entry tick, once its check has answered.
    void FinishEntryTick(bool accepted);
    // Runs a handler so that a failure inside it is reported and never ends
    // the program, which would open the desktop.
    void guarded(const char* handler, const std::function<void()>& body);

    // Once painted, asks the display whether the frame is on the screen.
    void ConfirmFirstFrame();
    void ConfirmAgainShortly();

    bool desktopTaken_ = false;
    bool firstFrameDue_ = false;  // locked, and the frame not yet known to be on the screen
    bool confirmQueued_ = false;
    bool confirming_ = false;  // painting for the confirmation itself
    int confirmTries_ = 0;
    static constexpr int kConfirmTries = 300;
    static constexpr int kConfirmPauseMs = 10;
    bool shownOnScreen_ = false;
    // Each text's font size as designed; the layout scales them.
    struct DesignFont {
        QWidget* widget;
        double points;
    };
    std::vector<DesignFont> designFonts_;
    // The digest of the last text compared and its result: a hash check is
    // only redone when the typed text changed, and the text is not kept.
    settings::TextDigest digester_;
    std::optional<settings::TextDigest::Value> lastCompared_;
    bool lastMatched_ = false;
    bool checking_ = false;
    // Wipes the password box, its undo history included, and empties it.
    void WipePasswordBox();
    // Empties the box into a text with room for any password.
    void GivePasswordBoxRoom();
    static constexpr qsizetype kPasswordBoxRoom = 1024;
    static_assert(PasswordBox::kLongest <= kPasswordBoxRoom, "the box's text never outgrows its room");
};

}  // namespace lock
