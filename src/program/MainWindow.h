#pragma once
// The main window "KTVR - Main": the program's start-up window, with a button
// for every feature, the menus, the tray icon, the status line and the status
// lamp. Each command's handler is named for what the user did and lives in
// the file named for it: LockCountdown.cpp (Lock System, and the countdown's
// Lock and Cancel), ExitCountdown.cpp (Exit, Keep Open, Close),
// WindowCommands.cpp (the windows the commands open), HelpCommands.cpp (help
// file, web site) and TrayIcon.cpp (the icon, its menu, minimize and restore).
#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

#include "services/session/Session.h"
#include "services/desktop/Tray.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace platform {
class Timer;
}
namespace lock {
class LockScreen;
}

namespace ui {
class Led;
}

namespace app {

using ui::Led;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one main window of the program, or nullptr before it exists.
    static MainWindow* instance();

    // Header band.
    QFrame* headerBand;
    QLabel* headerIcon;
    QLabel* titleLabel;
    QLabel* bootModeLabel;  // how the system was started, never shown
    QPushButton* exitButton;
    QFrame* headerRule;
    // The six picture buttons.
    QToolButton* lockSystemButton;
    QToolButton* passwordButton;
    QToolButton* optionsButton;
    QToolButton* updateButton;
    QToolButton* reportsButton;
    QToolButton* aboutButton;
    QPushButton* minimizeButton;  // "Minimize to System Tray"
    // Status band.
    QFrame* statusRule;
    QFrame* statusBand;
    QLabel* statusCaption;  // "Status:"
    QLabel* statusLine;
    QPushButton* lockNowButton;     // "Lock", while the lock countdown runs
    QPushButton* closeNowButton;    // "Close", while the exit countdown runs
    QPushButton* cancelLockButton;  // "Cancel", while the lock countdown runs
    QPushButton* keepOpenButton;    // "Keep Open", while the exit countdown runs
    Led* statusLamp;
    platform::Timer* lockCountdownTimer;
    platform::Timer* exitCountdownTimer;

    // The commands, one action each, with its shortcut and its tip: the menu
    // bar's item where it has one. The command's button and its tray menu
    // item trigger the same action.
    QAction* optionsAction;
    QAction* exitAction;
    QAction* lockSystemAction;
    QAction* passwordAction;
    QAction* reportsAction;
    QAction* webSiteAction;
    QAction* updateAction;
    QAction* helpFileAction;
    QAction* aboutAction;
    QAction* minimizeAction;  // the button's only
    QAction* restoreAction;   // the tray menu's only ("Maximize")

    // The menu bar.
    QMenu* fileMenu;
    QMenu* commandsMenu;
    QMenu* helpMenu;
    // The tray icon's popup menu, never in the menu bar. Its items have texts
    // of their own and trigger the commands above.
    QMenu* trayMenu;
    QMenu* trayCommandsMenu;
    QAction* trayLockSystemItem;
    QAction* trayPasswordItem;
    QAction* trayReportsItem;
    QAction* trayOptionsItem;
    QAction* trayUpdateItem;
    QMenu* trayHelpMenu;
    QAction* trayHelpFileItem;
    QAction* trayAboutItem;
    QAction* trayRestoreItem;
    QAction* trayExitItem;
    QAction* trayCancelItem;

public slots:
    // Start-up: the entry of the program's own logic.
    void load();

    // Lock countdown.
    void lockSystemClicked();
    void lockCountdownTick();
    void cancelLockClicked();
    void lockNowClicked();

    // The windows the commands open.
    void passwordClicked();
    void optionsClicked();
    void reportsClicked();
    void updateClicked();
    void aboutClicked();

    // Exit countdown and shutdown.
    void exitClicked();
    void keepOpenClicked();
    void closeNowClicked();
    void exitCountdownTick();

    // Tray icon and popup menu.
    void trayIconEvent(platform::TrayEvent event);
    void minimizeClicked();
    void restoreClicked();
    void trayMenuCancelled();

    // Help file and web site.
    void helpFileClicked();
    void webSiteClicked();

public:
    // Shows the lock screen modally and returns after the unlock. False when
    // the system could not be locked; the window is then back at rest.
    bool ShowLockScreen();

    // Ends the program at once, or, while the system is locked, as soon as
    // it is unlocked: nothing may open a locked desktop.
    void EndProgram(int exitCode);
    // A signal asked the program to end (SIGTERM at log-out, Ctrl+C, kill):
    // the shutdown sequence runs, after the unlock when locked.
    void EndRequested(int signal);
    // The lock screen holds the desktop.
    static bool Locked();

    // The login manager asks for the session to be locked (a desktop's lock
    // command, an idle or lid policy), or another start of the program does
    // (ktvr --lock): the lock screen comes at once, as by the countdown's
    // "Lock". Nothing when locked already or while a lock is being taken.
    // A start that asked (ktvr --lock) is told whether the lock is up.
    void LockRequested(platform::SessionService::LockAnswer answer = {});
    // The login manager asks for the session to be unlocked (allowed to the
    // session's own user and to administrators, never to anyone at the
    // locked screen): the lock screen ends as by "Activate".
    void UnlockRequested();
    // Another start of the program asks for the main window (its user lost
    // it): shown, raised and activated, from the tray or minimised. Nothing
    // while locked or while a lock is being taken.
    void ShowRequested();
    // The machine is about to sleep (true) or has woken up (false).
    void SleepComing(bool start);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The commands' actions, each connected to its handler.
    void buildCommands();
    void buildLayout();
    void buildMenus();
    void connectHandlers();
    void StartLockCountdown();
    // False, after telling the user, when the stored password cannot be read:
    // such a lock could not be opened with the password.
    bool PasswordUsableForLock();
    // Back at rest: the countdown stopped, the window shown, "Idle..." on the
    // status line, its buttons hidden and the lamp on. After a cancelled
    // countdown, a lock that could not be taken, and the unlock.
    void ReturnToIdle();
    // Closes every menu of the program that is open; a lock is about to start.
    void CloseMenus();
    // The program's icon in the notification area, with its tip.
    platform::TrayIcon trayIcon();
    void showTrayIcon();
    // The notification area came or went: a window hidden in a tray that
    // went is shown.
    void trayAvailabilityChanged();
    void PrepareLockScreen();
    void StartExitCountdown(bool showWindow);
    void ShutDown(int exitCode);
    // Where a command was given: some commands do a little more from their
    // button (Lock System notes the day) or from the tray menu (Lock System
    // and Exit show the window first).
    enum class CommandOrigin { Menu, Button, TrayMenu };
    // Triggers a command's action as given from `origin`; its handler takes
    // the origin (once) with takeOrigin(), and a trigger by the menu bar or
    // a shortcut gives CommandOrigin::Menu.
    void runCommand(QAction* command, CommandOrigin origin);
    static CommandOrigin takeOrigin(QAction* command);
    // Runs a tray menu item. A tray that draws the menu itself triggers it
    // outside trayIconEvent: the busy flag is kept here then.
    void runTrayItem(const std::function<void()>& item);
    // Fits the status line between "Status:" and the buttons shown beside it.
    void LayoutStatusLine();

    // Listens to the login manager and to other starts of the program; from
    // then on a delay on sleep is held whenever the program is unlocked.
    void WatchSession();
    // Holds the delay on sleep while unlocked and awake, lets go of it otherwise.
    void UpdateSleepDelay();
    // Tells every start waiting on a lock request whether the lock is up.
    void AnswerLockRequests(bool locked);

    bool sessionWatched_ = false;
    bool sleeping_ = false;                   // between the news of a sleep and the wake-up
    lock::LockScreen* lockScreen_ = nullptr;  // the lock screen while it holds the desktop
    bool lockOnScreen_ = false;               // that lock screen shown and drawn
    // Starts that asked for the lock (ktvr --lock) and wait to hear of it.
    std::vector<platform::SessionService::LockAnswer> lockAnswers_;
    bool trayBusy_ = false;      // a tray event is being acted on
    bool popupOpen_ = false;     // trayMenu runs inside trayIconEvent
    bool hiddenInTray_ = false;  // "Minimize to System Tray" hid the window
    int pendingEnd_ = -1;        // exit code of an end asked for while locked

    std::unique_ptr<lock::LockScreen> spareLockScreen_;
};

}  // namespace app
