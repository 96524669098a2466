#pragma once
// The main window "KTVR - Main": the program's start-up window, with a button
// for every feature, the menus, the status line and the status lamp. The lock
// countdown's handlers live in lock/LockCountdown.cpp, the commands that open
// the password and options windows in password/ and options/.
#include <QMainWindow>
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
    QFrame* Shape1;
    QLabel* imgIcon1;
    QLabel* Label1;
    QLabel* Label4;         // boot-mode text, never shown
    QPushButton* Command1;  // "Exit"
    QFrame* Line1;
    // The six picture buttons.
    QToolButton* Command2;   // "Lock System"
    QToolButton* Command3;   // "Password"
    QToolButton* Command6;   // "Options"
    QToolButton* Command7;   // "Update"
    QToolButton* Command4;   // "Reports"
    QToolButton* Command5;   // "About KTVR"
    QPushButton* Command11;  // "Minimize to System Tray"
    // Status band.
    QFrame* Line2;
    QFrame* Shape2;
    QLabel* Label2;
    QLabel* Label3;          // the status line
    QPushButton* Command12;  // "Lock"
    QPushButton* Command10;  // "Close"
    QPushButton* Command8;   // "Cancel"
    QPushButton* Command9;   // "Keep Open"
    Led* LED1;
    platform::Timer* Timer1;  // lock countdown
    platform::Timer* Timer2;  // exit countdown

    // Menus.
    QMenu* file;
    QAction* file_opts;
    QAction* file_exit;
    QMenu* cmd;
    QAction* cmd_lock;
    QAction* cmd_password;
    QAction* cmd_reports;
    QMenu* hlp;
    QAction* hlp_web;
    QAction* help_update;
    QAction* hlp_txt;
    QAction* hlp_abt;
    // The tray icon's popup menu, never in the menu bar.
    QMenu* mnupopup;
    QMenu* pop_cmd;
    QAction* pop_cmd_lock;
    QAction* pop_cmd_pass;
    QAction* pop_cmd_rpts;
    QAction* pop_cmd_opts;
    QAction* pop_cmd_up;
    QMenu* pop_hlp;
    QAction* pop_hlp_file;
    QAction* pop_hlp_abt;
    QAction* pop_max;
    QAction* pop_exit;
    QAction* pop_cancel;

    // The tray icon record, one for the whole program.
    platform::NotifyIconData nid;

public slots:
    // Start-up: the entry of the program's own logic.
    void Form_Load();

    // Lock countdown.
    void Command2_Click();
    void cmd_lock_Click();
    void pop_cmd_lock_Click();
    void Timer1_Timer();
    void Command8_Click();
    void Command12_Click();

    // The password window.
    void Command3_Click();
    void cmd_password_Click();
    void pop_cmd_pass_Click();

    // The options window.
    void Command6_Click();
    void file_opts_Click();
    void pop_cmd_opts_Click();

    // Exit countdown and shutdown.
    void Command1_Click();
    void file_exit_Click();
    void pop_exit_Click();
    void Command9_Click();
    void Command10_Click();
    void Timer2_Timer();
    // A close request: refused, and the exit countdown starts instead.
    void Form_Unload(bool& Cancel);

    // Tray icon and popup menu. Tray events arrive as mouse moves whose x
    // position, in pixels, is the event's code.
    void Form_MouseMove(int Button, int Shift, double X, double Y);
    void Command11_Click();
    void pop_max_Click();
    void pop_cancel_Click();

    // Help file and web site.
    void hlp_txt_Click();
    void pop_hlp_file_Click();
    void hlp_web_Click();

    // The reports window.
    void Command4_Click();
    void cmd_reports_Click();
    void pop_cmd_rpts_Click();

    // The About box.
    void Command5_Click();
    void hlp_abt_Click();
    void pop_hlp_abt_Click();

    // The update window.
    void Command7_Click();
    void help_update_Click();
    void pop_cmd_up_Click();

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
    // The machine is about to sleep (true) or has woken up (false).
    void SleepComing(bool start);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    void RegisterTrayIcon();
    void PrepareLockScreen();
    void StartExitCountdown(bool showWindow);
    void ShutDown(int exitCode);
    // Runs a popup menu item's handler. A tray that draws the menu itself
    // calls it outside Form_MouseMove: the busy flag is kept here then.
    void RunPopupItem(void (MainWindow::*handler)());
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
    bool trayBusy_ = false;   // a tray event is being acted on
    bool popupOpen_ = false;  // mnupopup runs inside Form_MouseMove
    int pendingEnd_ = -1;     // exit code of an end asked for while locked

    std::unique_ptr<lock::LockScreen> spareLockScreen_;
};

}  // namespace app
