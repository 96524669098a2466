#include "program/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "program/Startup.h"
#include "windows/common/HeaderBand.h"
#include "windows/common/Led.h"
#include "windows/common/Twips.h"
#include "windows/common/WindowFrame.h"
#include "services/guard/CrashGuard.h"
#include "services/guard/Steps.h"
#include "windows/lockscreen/LockScreen.h"
#include "services/settings/Options.h"
#include "services/guard/Faults.h"
#include "lockengine/LockDesktop.h"
#include "lockengine/LockKeeper.h"
#include "services/session/LoginSession.h"
#include "services/runtime/MessageBox.h"
#include "services/session/Session.h"
#include "services/runtime/Timer.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

namespace app {

using namespace ui;
using guard::Step;
namespace {
MainWindow* g_instance = nullptr;
// A lock screen is being put up: it reads the settings, takes the desktop
// (waiting a while, perhaps, for a grab another client holds) or says why it
// could not, and the event loop turns meanwhile.
bool g_startingLock = false;

}  // namespace

MainWindow* MainWindow::instance() { return g_instance; }

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    g_instance = this;
    // Minimise box, no maximise box.
    SetFrame(this, QStringLiteral("KTVR - Main"), TitleButtons::MinimiseAndClose);
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/ktvr32.xpm"));
    icon.addFile(QStringLiteral(":/pictures/ktvr16.xpm"));
    setWindowIcon(icon);
    setFont(tahoma(9.75));
    buildCommands();
    buildLayout();
    buildMenus();
    connectHandlers();
    // The layout is fixed: a larger window would only show it in a corner.
    FixToLayoutSize(this);
}

MainWindow::~MainWindow() {
    if (g_instance == this) g_instance = nullptr;
}

void MainWindow::buildLayout() {
    auto* client = new QWidget(this);
    client->setFixedSize(px(5850), px(4320));
    paintBackground(client, kTeal);
    setCentralWidget(client);

    // Deeper than the small windows' band, and wider than the window on
    // both sides.
    const HeaderBand header =
        BuildHeaderBand(client, QStringLiteral("Kestrovane System Lock"),
                        {QRect(-240, 0, 7335, 615), QRect(480, 120, 4935, 375), QRect(-960, 585, 8040, 30), false});
    headerBand = header.background;
    headerIcon = header.icon;
    titleLabel = header.title;
    headerRule = header.rule;
    bootModeLabel = new QLabel(QStringLiteral("Safe Mode Test"), client);
    place(bootModeLabel, 3600, 120, 2175, 255);
    bootModeLabel->hide();
    exitButton = new QPushButton(QStringLiteral("Exit"), client);
    place(exitButton, 4560, 120, 1215, 375);
    exitButton->setToolTip(exitAction->toolTip());

    struct Picture {
        QToolButton** button;
        const char* caption;
        const char* picture;
        int left, top;
        QAction* command;  // its tip is the button's
    };
    const Picture pictures[] = {
        {&lockSystemButton, "Lock System", "lock_system", 480, 720, lockSystemAction},
        {&passwordButton, "Password", "password", 2280, 720, passwordAction},
        {&optionsButton, "Options", "options", 4080, 720, optionsAction},
        {&updateButton, "Update", "update", 480, 2040, updateAction},
        {&reportsButton, "Reports", "reports", 2280, 2040, reportsAction},
        {&aboutButton, "About KTVR", "about", 4080, 2040, aboutAction},
    };
    for (const Picture& p : pictures) {
        auto* b = new QToolButton(client);
        b->setText(QString::fromLatin1(p.caption));
        QIcon icon;
        const QString name = QStringLiteral(":/pictures/") + QLatin1String(p.picture);
        icon.addFile(name + QStringLiteral("32.xpm"));
        icon.addFile(name + QStringLiteral("16.xpm"));
        b->setIcon(icon);
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setToolTip(p.command->toolTip());
        place(b, p.left, p.top, 1335, 1095);
        paintBackground(b, kLightGrey);
        *p.button = b;
    }
    minimizeButton = new QPushButton(QStringLiteral("Minimize to System Tray"), client);
    place(minimizeButton, 480, 3360, 4935, 375);

    statusRule = new QFrame(client);
    place(statusRule, 0, 3825, 6240, 30);
    paintBackground(statusRule, kNavy);
    statusBand = new QFrame(client);
    place(statusBand, 0, 3855, 6495, 615);
    paintBackground(statusBand, kLightGrey);
    statusCaption = new QLabel(QStringLiteral("Status:"), client);
    place(statusCaption, 240, 3960, 735, 255);
    statusCaption->setFont(tahoma(9.75, true));
    paintText(statusCaption, kNavy, kLightGrey);
    statusLine = new QLabel(QStringLiteral("Idle..."), client);
    place(statusLine, 1080, 3960, 4695, 255);
    statusLine->setWordWrap(true);
    statusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    paintText(statusLine, Qt::black, kLightGrey);
    lockNowButton = new QPushButton(QStringLiteral("Lock"), client);
    place(lockNowButton, 3600, 3960, 735, 255);
    closeNowButton = new QPushButton(QStringLiteral("Close"), client);
    place(closeNowButton, 3600, 3960, 735, 255);
    cancelLockButton = new QPushButton(QStringLiteral("Cancel"), client);
    place(cancelLockButton, 4440, 3960, 1215, 255);
    keepOpenButton = new QPushButton(QStringLiteral("Keep Open"), client);
    place(keepOpenButton, 4440, 3960, 1215, 255);
    for (QPushButton* b : {lockNowButton, closeNowButton, cancelLockButton, keepOpenButton}) b->hide();
    statusLamp = new Led(client);
    place(statusLamp, 5640, 3960, 255, 255);
    statusLamp->setValue(true);

    lockCountdownTimer = platform::newTimer(this, 1000);
    exitCountdownTimer = platform::newTimer(this, 1000);
}

void MainWindow::LayoutStatusLine() {
    // "Status:" as wide as its text needs in the desktop's font.
    const QRect status = twipsRect(240, 3960, 735, 255);
    statusCaption->setGeometry(
        status.left(), status.top(),
        std::max(status.width(), statusCaption->fontMetrics().horizontalAdvance(statusCaption->text()) + 2),
        status.height());
    // The status line runs from there to the first button shown beside it,
    // or to the lamp, and takes a second line of the band when it needs one.
    int right = statusLamp->geometry().left();
    for (QPushButton* b : {lockNowButton, closeNowButton, cancelLockButton, keepOpenButton})
        if (b->isVisibleTo(this)) right = std::min(right, b->geometry().left());
    const int left = statusCaption->geometry().right() + px(105);
    const int top = px(3870), bottom = px(4320);
    statusLine->setGeometry(left, top, std::max(0, right - px(60) - left), bottom - top);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) LayoutStatusLine();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::buildCommands() {
    auto command = [this](const char* text, void (MainWindow::*handler)(), const char* tip = nullptr,
                          QKeySequence shortcut = {}) {
        auto* action = new QAction(QString::fromLatin1(text), this);
        if (tip) action->setToolTip(QString::fromLatin1(tip));
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    optionsAction = command("&Options", &MainWindow::optionsClicked, "Displays the 'Options' screen.",
                            QKeySequence(Qt::CTRL | Qt::Key_O));
    exitAction = command("E&xit", &MainWindow::exitClicked, "Exits the program.", QKeySequence(Qt::CTRL | Qt::Key_Q));
    lockSystemAction = command("Lock &System", &MainWindow::lockSystemClicked, "Locks your system in five seconds.",
                               QKeySequence(Qt::CTRL | Qt::Key_L));
    passwordAction = command("&Password", &MainWindow::passwordClicked, "Allows you to change your password.",
                             QKeySequence(Qt::CTRL | Qt::Key_P));
    reportsAction = command("&Reports", &MainWindow::reportsClicked, "Allows you to view lock reports.",
                            QKeySequence(Qt::CTRL | Qt::Key_R));
    webSiteAction = command("&Web Site", &MainWindow::webSiteClicked);
    updateAction = command("Check for &Update", &MainWindow::updateClicked, "Checks for any available updates.");
    helpFileAction = command("Help Fil&e", &MainWindow::helpFileClicked, nullptr, QKeySequence(Qt::Key_F1));
    aboutAction = command("&About", &MainWindow::aboutClicked, "Displays the 'About' dialog.");
    minimizeAction = command("Minimize to System Tray", &MainWindow::minimizeClicked);
    restoreAction = command("Maximize", &MainWindow::restoreClicked);
}

void MainWindow::buildMenus() {
    fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->addActions({optionsAction, exitAction});
    commandsMenu = menuBar()->addMenu(QStringLiteral("&Commands"));
    commandsMenu->addActions({lockSystemAction, passwordAction, reportsAction});
    helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->addActions({webSiteAction, updateAction, helpFileAction, aboutAction});

    // The tray menu's items read as they always have, without shortcuts.
    auto item = [](QMenu* menu, const char* caption) { return menu->addAction(QString::fromLatin1(caption)); };
    trayMenu = new QMenu(QStringLiteral("PopUp Menu"), this);
    trayCommandsMenu = trayMenu->addMenu(QStringLiteral("&Commands"));
    trayLockSystemItem = item(trayCommandsMenu, "Lock System");
    trayPasswordItem = item(trayCommandsMenu, "Password");
    trayReportsItem = item(trayCommandsMenu, "Reports");
    trayOptionsItem = item(trayCommandsMenu, "Options");
    trayUpdateItem = item(trayCommandsMenu, "Check For Update");
    trayHelpMenu = trayMenu->addMenu(QStringLiteral("Help"));
    trayHelpFileItem = item(trayHelpMenu, "&Help File");
    trayAboutItem = item(trayHelpMenu, "&About");
    trayRestoreItem = item(trayMenu, "Maximize");
    trayExitItem = item(trayMenu, "E&xit");
    trayMenu->addSeparator();
    trayCancelItem = item(trayMenu, "Cancel");
}

void MainWindow::connectHandlers() {
    // Each picture button, and the Exit and Minimize buttons, give their command.
    const std::pair<QAbstractButton*, QAction*> buttons[] = {
        {lockSystemButton, lockSystemAction},
        {passwordButton, passwordAction},
        {optionsButton, optionsAction},
        {updateButton, updateAction},
        {reportsButton, reportsAction},
        {aboutButton, aboutAction},
        {exitButton, exitAction},
        {minimizeButton, minimizeAction},
    };
    for (const auto& [button, command] : buttons)
        connect(button, &QAbstractButton::clicked, this,
                [this, command = command] { runCommand(command, CommandOrigin::Button); });
    // So does each tray menu item.
    const std::pair<QAction*, QAction*> trayItems[] = {
        {trayLockSystemItem, lockSystemAction}, {trayPasswordItem, passwordAction}, {trayReportsItem, reportsAction},
        {trayOptionsItem, optionsAction},       {trayUpdateItem, updateAction},     {trayHelpFileItem, helpFileAction},
        {trayAboutItem, aboutAction},           {trayRestoreItem, restoreAction},   {trayExitItem, exitAction},
    };
    for (const auto& [item, command] : trayItems)
        connect(item, &QAction::triggered, this, [this, command = command] {
            runTrayItem([this, command] { runCommand(command, CommandOrigin::TrayMenu); });
        });
    connect(trayCancelItem, &QAction::triggered, this, [this] { runTrayItem([this] { trayMenuCancelled(); }); });

    // The buttons shown beside the status line while a countdown runs.
    connect(lockNowButton, &QPushButton::clicked, this, &MainWindow::lockNowClicked);
    connect(cancelLockButton, &QPushButton::clicked, this, &MainWindow::cancelLockClicked);
    connect(keepOpenButton, &QPushButton::clicked, this, &MainWindow::keepOpenClicked);
    connect(closeNowButton, &QPushButton::clicked, this, &MainWindow::closeNowClicked);
    connect(lockCountdownTimer, &platform::Timer::timeout, this, &MainWindow::lockCountdownTick);
    connect(exitCountdownTimer, &platform::Timer::timeout, this, &MainWindow::exitCountdownTick);

    // The status line makes room for the buttons shown beside it.
    for (QWidget* w : {static_cast<QWidget*>(lockNowButton), static_cast<QWidget*>(closeNowButton),
                       static_cast<QWidget*>(cancelLockButton), static_cast<QWidget*>(keepOpenButton)})
        w->installEventFilter(this);
    LayoutStatusLine();
}

void MainWindow::runCommand(QAction* command, CommandOrigin origin) {
    command->setData(int(origin));
    command->trigger();
    command->setData(QVariant());
}

MainWindow::CommandOrigin MainWindow::takeOrigin(QAction* command) {
    const QVariant origin = command->data();
    command->setData(QVariant());
    return origin.isValid() ? CommandOrigin(origin.toInt()) : CommandOrigin::Menu;
}

void MainWindow::load() {
    using namespace settings;
    using platform::MsgBox;

    // 1. One copy per user and display.
    if (platform::session().previousInstanceRunning()) {
        // A keeper started for this copy lets go of the desktop first (one
        // that started this copy again keeps its lock: see MsgBox).
        platform::LockKeeper* keeper = platform::LockKeeper::instance();
        if (keeper && !platform::LockKeeper::Relaunched()) keeper->unlocked();
        MsgBox(QStringLiteral("KTVR is already running, this copy will now terminate."), platform::IconWarning,
               platform::kAlertTitle);
        // The user who started it again may have lost the running copy's
        // window: that copy shows it.
        platform::session().showRunningCopy();
        platform::session().endProgram(0);
        return;
    }

    // 2. The crash guard.
    guard::InstallCrashGuard();
    // What an interrupted settings write left behind (this is the one copy).
    settings::RemoveStaleTemporaryCopies();
    // The session's lock requests are the one copy's to answer, from now on:
    // a locked start included.
    WatchSession();

    // 3. Safe-mode test.
    const int bootMode = platform::session().cleanBootMode();
    const QString safeMode = QStringLiteral("The system was started in Safe Mode.");
    const QString safeModeNetwork = QStringLiteral("The system was started in Safe Mode with Network support.");
    bootModeLabel->setText(bootMode == 1   ? safeMode
                           : bootMode == 2 ? safeModeNetwork
                                           : QStringLiteral("The system was started normally."));
    // A program started again to take back a lock asks nothing first: the
    // keeper holds keyboard and pointer until the lock screen is up.
    if ((bootModeLabel->text() == safeMode || bootModeLabel->text() == safeModeNetwork) &&
        !platform::LockKeeper::Relaunched())
        MsgBox(QStringLiteral("Your machine was started in Safe Mode. It is reccommended that you close KTVR and "
                              "restart your machine."),
               platform::OkOnly, platform::kAlertTitle);

    // 4. The three flags.
    const QString chk1 = ReadSetting(Xchk1);
    const QString chk2 = ReadSetting(Xchk2);
    const QString chk3 = ReadSetting(Xchk3);

    // 5. Locked start, or the window.
    bool lockedStart = false;
    if (IsSet(chk1) || StartLocked()) lockedStart = ShowLockScreen();
    // Started again by the keeper, a lock not taken is the keeper's to keep.
    if (!lockedStart && platform::LockKeeper::Relaunched())
        platform::LockKeeper::instance()->refuse("the lock screen could not be shown");
    if (!lockedStart) show();

    // 6. The running options.
    settings::Options& options = settings::options();
    // The flag follows the setting even when the locked start was refused, so
    // that a later Save does not clear "lock at start-up" behind the user's back.
    options.lockAtStart = IsSet(chk1);
    options.startWithSession = IsSet(chk2);
    options.soundEffects = IsSet(chk3);

    // 7. The tray icon.
    showTrayIcon();

    QTimer::singleShot(0, this, &MainWindow::PrepareLockScreen);
}

bool MainWindow::Locked() { return lock::LockScreen::TakingDesktop() || platform::lockDesktop().engaged(); }

void MainWindow::EndProgram(int exitCode) {
    if (Locked()) {
        std::fprintf(stderr, "ktvr: asked to end while locked; ending after the unlock.\n");
        pendingEnd_ = exitCode;
        return;
    }
    platform::session().endProgram(exitCode);
}

void MainWindow::EndRequested(int signal) {
    std::fprintf(stderr, "ktvr: signal %d asks the program to end.\n", signal);
    if (Locked()) {
        EndProgram(128 + signal);
        return;
    }
    ShutDown(128 + signal);
}

bool MainWindow::PasswordUsableForLock() {
    const settings::StoredPassword password = settings::StoredPassword::read();
    if (!password.isDamaged()) return true;
    lock::LockScreen::TellPasswordUnusable(password);
    return false;
}

void MainWindow::PrepareLockScreen() {
    if (!spareLockScreen_) spareLockScreen_ = std::make_unique<lock::LockScreen>(this);
}

bool MainWindow::ShowLockScreen() {
    // One at a time: a lock asked for while the last one's box says why it
    // failed waits for that box.
    if (g_startingLock) return false;
    // A start that asked (ktvr --lock) need not wait for the box that says so.
    if (!platform::lockDesktop().supported()) AnswerLockRequests(false);
    // Each lock gets a new lock screen; one is built ahead while the program is
    // idle, so that the lock takes the desktop without waiting for widgets.
    std::unique_ptr<lock::LockScreen> screen = std::move(spareLockScreen_);
    if (!screen) screen = std::make_unique<lock::LockScreen>(this);
    connect(screen.get(), &lock::LockScreen::Unlocked, this, &MainWindow::ReturnToIdle);
    CloseMenus();
    // While the desktop is being taken the program counts as locked: a tray
    // event or a request to end that comes meanwhile is dropped or kept for
    // later, as it would be under the lock. Not while a box says the lock
    // failed: nothing is held then.
    bool locked = false;
    {
        const QScopedValueRollback<bool> starting(g_startingLock, true);
        locked = screen->start();
    }
    AnswerLockRequests(locked);
    if (locked) {
        lockScreen_ = screen.get();
        // The machine may sleep once the lock is on the screen, not merely
        // once keyboard and pointer are held: shown, painted, and drawn by
        // the display, so that nothing of the desktop shows at the wake-up.
        connect(screen.get(), &lock::LockScreen::OnScreen, this, [this] {
            lockOnScreen_ = true;
            UpdateSleepDelay();
        });
        // A fault outside every handler while the lock screen runs is never
        // taken back to a step begun before it: that would leave its event
        // loop half-run.
        const platform::FaultBarrier barrier;
        screen->exec();
        // Only the unlock gives the desktop back: should anything end the
        // lock screen's event loop early (a stray exit of every loop), its
        // events are handled here until then.
        while (Locked()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    lockScreen_ = nullptr;
    lockOnScreen_ = false;
    screen.reset();
    if (!locked) ReturnToIdle();
    UpdateSleepDelay();
    // What asked the program to end while it was locked ends it now.
    if (pendingEnd_ >= 0 && !Locked()) ShutDown(std::exchange(pendingEnd_, -1));
    QTimer::singleShot(0, this, &MainWindow::PrepareLockScreen);
    return locked;
}

void MainWindow::WatchSession() {
    sessionWatched_ = true;
    platform::LoginSession::Handlers handlers;
    handlers.lock = [this] { LockRequested(); };
    handlers.unlock = [this] { UnlockRequested(); };
    handlers.prepareForSleep = [this](bool start) { SleepComing(start); };
    platform::loginSession().watch(std::move(handlers));
    platform::session().watchLockRequests(
        [this](platform::SessionService::LockAnswer answer) { LockRequested(std::move(answer)); });
    platform::session().watchShowRequests([this] { ShowRequested(); });
    UpdateSleepDelay();
}

void MainWindow::UpdateSleepDelay() {
    if (!sessionWatched_) return;
    // Held while the desktop is open or being taken, until the lock is on
    // the screen; let go for a sleep that comes while the lock is refused.
    // Never where the session cannot be locked at all: it would promise a
    // lock before the sleep that never comes.
    platform::loginSession().holdSleepDelay(platform::lockDesktop().supported() && !sleeping_ && !lockOnScreen_);
}

void MainWindow::AnswerLockRequests(bool locked) {
    for (auto& answer : std::exchange(lockAnswers_, {})) answer(locked);
}

void MainWindow::LockRequested(platform::SessionService::LockAnswer answer) {
    if (answer) lockAnswers_.push_back(std::move(answer));
    if (Locked()) {
        // Up already: said at once. Being taken: said once it is up or has failed.
        if (!g_startingLock) AnswerLockRequests(true);
        return;
    }
    // Being put up, or refused with the box still open: said once it is up
    // or has failed.
    if (g_startingLock) return;
    // An exit countdown gives way to the lock: it would otherwise count on
    // below zero under the lock, and end the program after the unlock.
    Step([this] { exitCountdownTimer->setEnabled(false); });
    Step([this] { keepOpenButton->hide(); });
    Step([this] { closeNowButton->hide(); });
    // As the countdown's "Lock" does; a countdown running stops, and the
    // program's menus close before the lock is taken.
    lockNowClicked();
    // Refused before the desktop was ever taken, or already given back.
    AnswerLockRequests(Locked());
}

void MainWindow::ShowRequested() {
    // Nothing opens over the lock screen: the lock stays on top.
    if (Locked() || g_startingLock) return;
    hiddenInTray_ = false;
    Step([this] { setWindowState(windowState() & ~Qt::WindowMinimized); });
    Step([this] { show(); });
    Step([this] { raise(); });
    Step([this] { activateWindow(); });
    // A window open over it (options, password...) stays on top of it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        Step([modal] { modal->raise(); });
        Step([modal] { modal->activateWindow(); });
    }
}

void MainWindow::UnlockRequested() {
    // The login manager sends it for `loginctl unlock-session`, allowed to the
    // session's own user and to administrators: nobody at the locked screen
    // can send it, as desktop lockers that honour it also rely on.
    // Only a lock that is up: one still being taken goes on.
    if (lockScreen_ && platform::lockDesktop().engaged()) lockScreen_->activateClicked();
}

void MainWindow::SleepComing(bool start) {
    sleeping_ = start;
    // Where the session cannot be locked no delay was taken, and no box
    // that says so need hold up anyone at the sleep.
    if (start && platform::lockDesktop().supported()) LockRequested();
    // Up, or impossible: either way the delay has served.
    UpdateSleepDelay();
}

void MainWindow::CloseMenus() {
    // An open menu holds the keyboard and the pointer for itself, and under a
    // window manager the lock could then not take them. Closing one may leave
    // the menu it was opened from as the active popup: every one is closed,
    // innermost first.
    QWidget* last = nullptr;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (popup == last) {
            popup->hide();  // refused to close
            if (QApplication::activePopupWidget() == popup) break;
            continue;
        }
        last = popup;
        popup->close();
    }
    // The tray menu and the menu bar's menus, should one be open without
    // being the active popup.
    for (QMenu* menu : {trayMenu, trayCommandsMenu, trayHelpMenu, fileMenu, commandsMenu, helpMenu})
        if (menu->isVisible()) menu->hide();
    menuBar()->setActiveAction(nullptr);
}

void MainWindow::ReturnToIdle() {
    // Each statement a step: one that fails leaves the others to be done.
    Step([this] { lockCountdownTimer->setEnabled(false); });
    Step([this] { show(); });
    Step([this] { statusLine->setText(QStringLiteral("Idle...")); });
    Step([this] { cancelLockButton->hide(); });
    Step([this] { lockNowButton->hide(); });
    Step([this] { statusLamp->setValue(true); });
}

}  // namespace app
