#include "program/MainWindow.h"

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
#include "ktvr/Version.h"

namespace app {

using namespace ui;
using guard::Step;
namespace {
MainWindow* g_instance = nullptr;
// A lock screen is being put up: it reads the settings, takes the desktop
// (waiting a while, perhaps, for a grab another client holds) or says why it
// could not, and the event loop turns meanwhile.
bool g_startingLock = false;

const QString kTrayTip = QStringLiteral("KV System Lock v") + QLatin1String(ktvr::kVersion);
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

    Shape1 = new QFrame(client);
    place(Shape1, -240, 0, 7335, 615);
    paintBackground(Shape1, kLightGrey);
    imgIcon1 = new QLabel(client);
    place(imgIcon1, 0, 0, 495, 495);
    imgIcon1->setPixmap(QPixmap(QStringLiteral(":/pictures/ktvr32.xpm")));
    paintBackground(imgIcon1, kLightGrey);
    Label1 = new QLabel(QStringLiteral("Kestrovane System Lock"), client);
    place(Label1, 480, 120, 4935, 375);
    Label1->setFont(tahoma(14.25, true));
    paintText(Label1, kNavy, kLightGrey);
    Label4 = new QLabel(QStringLiteral("Safe Mode Test"), client);
    place(Label4, 3600, 120, 2175, 255);
    Label4->hide();
    Command1 = new QPushButton(QStringLiteral("Exit"), client);
    place(Command1, 4560, 120, 1215, 375);
    Command1->setToolTip(QStringLiteral("Exits the program."));
    Line1 = new QFrame(client);
    place(Line1, -960, 585, 8040, 30);
    paintBackground(Line1, kNavy);

    struct Picture {
        QToolButton** button;
        const char* caption;
        const char* picture;
        int left, top;
        const char* tip;
    };
    const Picture pictures[] = {
        {&Command2, "Lock System", "lock_system", 480, 720, "Locks your system in five seconds."},
        {&Command3, "Password", "password", 2280, 720, "Allows you to change your password."},
        {&Command6, "Options", "options", 4080, 720, "Displays the 'Options' screen."},
        {&Command7, "Update", "update", 480, 2040, "Checks for any available updates."},
        {&Command4, "Reports", "reports", 2280, 2040, "Allows you to view lock reports."},
        {&Command5, "About KTVR", "about", 4080, 2040, "Displays the 'About' dialog."},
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
        b->setToolTip(QString::fromLatin1(p.tip));
        place(b, p.left, p.top, 1335, 1095);
        paintBackground(b, kLightGrey);
        *p.button = b;
    }
    Command11 = new QPushButton(QStringLiteral("Minimize to System Tray"), client);
    place(Command11, 480, 3360, 4935, 375);

    Line2 = new QFrame(client);
    place(Line2, 0, 3825, 6240, 30);
    paintBackground(Line2, kNavy);
    Shape2 = new QFrame(client);
    place(Shape2, 0, 3855, 6495, 615);
    paintBackground(Shape2, kLightGrey);
    Label2 = new QLabel(QStringLiteral("Status:"), client);
    place(Label2, 240, 3960, 735, 255);
    Label2->setFont(tahoma(9.75, true));
    paintText(Label2, kNavy, kLightGrey);
    Label3 = new QLabel(QStringLiteral("Idle..."), client);
    place(Label3, 1080, 3960, 4695, 255);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    paintText(Label3, Qt::black, kLightGrey);
    Command12 = new QPushButton(QStringLiteral("Lock"), client);
    place(Command12, 3600, 3960, 735, 255);
    Command10 = new QPushButton(QStringLiteral("Close"), client);
    place(Command10, 3600, 3960, 735, 255);
    Command8 = new QPushButton(QStringLiteral("Cancel"), client);
    place(Command8, 4440, 3960, 1215, 255);
    Command9 = new QPushButton(QStringLiteral("Keep Open"), client);
    place(Command9, 4440, 3960, 1215, 255);
    for (QPushButton* b : {Command12, Command10, Command8, Command9}) b->hide();
    LED1 = new Led(client);
    place(LED1, 5640, 3960, 255, 255);
    LED1->setValue(true);

    Timer1 = platform::newTimer(this, 1000);
    Timer2 = platform::newTimer(this, 1000);
}

void MainWindow::LayoutStatusLine() {
    // "Status:" as wide as its text needs in the desktop's font.
    const QRect status = twipsRect(240, 3960, 735, 255);
    Label2->setGeometry(status.left(), status.top(),
                        std::max(status.width(), Label2->fontMetrics().horizontalAdvance(Label2->text()) + 2),
                        status.height());
    // The status line runs from there to the first button shown beside it,
    // or to the lamp, and takes a second line of the band when it needs one.
    int right = LED1->geometry().left();
    for (QPushButton* b : {Command12, Command10, Command8, Command9})
        if (b->isVisibleTo(this)) right = std::min(right, b->geometry().left());
    const int left = Label2->geometry().right() + px(105);
    const int top = px(3870), bottom = px(4320);
    Label3->setGeometry(left, top, std::max(0, right - px(60) - left), bottom - top);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) LayoutStatusLine();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::buildMenus() {
    auto item = [this](QMenu* menu, const char* caption, QKeySequence shortcut = {}) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        if (!shortcut.isEmpty()) {
            a->setShortcut(shortcut);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        return a;
    };
    file = menuBar()->addMenu(QStringLiteral("&File"));
    file_opts = item(file, "&Options", QKeySequence(Qt::CTRL | Qt::Key_O));
    file_exit = item(file, "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    cmd = menuBar()->addMenu(QStringLiteral("&Commands"));
    cmd_lock = item(cmd, "Lock &System", QKeySequence(Qt::CTRL | Qt::Key_L));
    cmd_password = item(cmd, "&Password", QKeySequence(Qt::CTRL | Qt::Key_P));
    cmd_reports = item(cmd, "&Reports", QKeySequence(Qt::CTRL | Qt::Key_R));
    hlp = menuBar()->addMenu(QStringLiteral("&Help"));
    hlp_web = item(hlp, "&Web Site");
    help_update = item(hlp, "Check for &Update");
    hlp_txt = item(hlp, "Help Fil&e", QKeySequence(Qt::Key_F1));
    hlp_abt = item(hlp, "&About");

    mnupopup = new QMenu(QStringLiteral("PopUp Menu"), this);
    pop_cmd = mnupopup->addMenu(QStringLiteral("&Commands"));
    pop_cmd_lock = item(pop_cmd, "Lock System");
    pop_cmd_pass = item(pop_cmd, "Password");
    pop_cmd_rpts = item(pop_cmd, "Reports");
    pop_cmd_opts = item(pop_cmd, "Options");
    pop_cmd_up = item(pop_cmd, "Check For Update");
    pop_hlp = mnupopup->addMenu(QStringLiteral("Help"));
    pop_hlp_file = item(pop_hlp, "&Help File");
    pop_hlp_abt = item(pop_hlp, "&About");
    pop_max = item(mnupopup, "Maximize");
    pop_exit = item(mnupopup, "E&xit");
    mnupopup->addSeparator();
    pop_cancel = item(mnupopup, "Cancel");
}

void MainWindow::connectHandlers() {
    connect(Command2, &QToolButton::clicked, this, &MainWindow::Command2_Click);
    connect(cmd_lock, &QAction::triggered, this, &MainWindow::cmd_lock_Click);
    connect(Timer1, &platform::Timer::timeout, this, &MainWindow::Timer1_Timer);
    connect(Command8, &QPushButton::clicked, this, &MainWindow::Command8_Click);
    connect(Command12, &QPushButton::clicked, this, &MainWindow::Command12_Click);
    connect(Command3, &QToolButton::clicked, this, &MainWindow::Command3_Click);
    connect(cmd_password, &QAction::triggered, this, &MainWindow::cmd_password_Click);
    connect(Command6, &QToolButton::clicked, this, &MainWindow::Command6_Click);
    connect(file_opts, &QAction::triggered, this, &MainWindow::file_opts_Click);
    connect(Command1, &QPushButton::clicked, this, &MainWindow::Command1_Click);
    connect(file_exit, &QAction::triggered, this, &MainWindow::file_exit_Click);
    connect(Command9, &QPushButton::clicked, this, &MainWindow::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &MainWindow::Command10_Click);
    connect(Timer2, &platform::Timer::timeout, this, &MainWindow::Timer2_Timer);
    connect(Command11, &QPushButton::clicked, this, &MainWindow::Command11_Click);
    connect(hlp_txt, &QAction::triggered, this, &MainWindow::hlp_txt_Click);
    connect(hlp_web, &QAction::triggered, this, &MainWindow::hlp_web_Click);
    connect(Command4, &QToolButton::clicked, this, &MainWindow::Command4_Click);
    connect(cmd_reports, &QAction::triggered, this, &MainWindow::cmd_reports_Click);
    connect(Command5, &QToolButton::clicked, this, &MainWindow::Command5_Click);
    connect(hlp_abt, &QAction::triggered, this, &MainWindow::hlp_abt_Click);
    connect(Command7, &QToolButton::clicked, this, &MainWindow::Command7_Click);
    connect(help_update, &QAction::triggered, this, &MainWindow::help_update_Click);

    // The popup's items.
    const std::pair<QAction*, void (MainWindow::*)()> popupItems[] = {
        {pop_cmd_lock, &MainWindow::pop_cmd_lock_Click}, {pop_cmd_pass, &MainWindow::pop_cmd_pass_Click},
        {pop_cmd_rpts, &MainWindow::pop_cmd_rpts_Click}, {pop_cmd_opts, &MainWindow::pop_cmd_opts_Click},
        {pop_cmd_up, &MainWindow::pop_cmd_up_Click},     {pop_hlp_file, &MainWindow::pop_hlp_file_Click},
        {pop_hlp_abt, &MainWindow::pop_hlp_abt_Click},   {pop_max, &MainWindow::pop_max_Click},
        {pop_exit, &MainWindow::pop_exit_Click},         {pop_cancel, &MainWindow::pop_cancel_Click},
    };
    for (const auto& [action, handler] : popupItems)
        connect(action, &QAction::triggered, this, [this, handler = handler] { RunPopupItem(handler); });

    // The status line makes room for the buttons shown beside it.
    for (QWidget* w : {static_cast<QWidget*>(Command12), static_cast<QWidget*>(Command10),
                       static_cast<QWidget*>(Command8), static_cast<QWidget*>(Command9)})
        w->installEventFilter(this);
    LayoutStatusLine();
}

void MainWindow::Form_Load() {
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
    Label4->setText(bootMode == 1   ? safeMode
                    : bootMode == 2 ? safeModeNetwork
                                    : QStringLiteral("The system was started normally."));
    // A program started again to take back a lock asks nothing first: the
    // keeper holds keyboard and pointer until the lock screen is up.
    if ((Label4->text() == safeMode || Label4->text() == safeModeNetwork) && !platform::LockKeeper::Relaunched())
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
    RegisterTrayIcon();

    QTimer::singleShot(0, this, &MainWindow::PrepareLockScreen);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel) event->ignore();
    else event->accept();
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

void MainWindow::RegisterTrayIcon() {
    using namespace platform;
    nid = NotifyIconData{};
    nid.cbSize = kNotifyIconDataSize;
    nid.hWnd = winId();
    nid.uID = 1;
    tray().notifyIcon(NIM_DELETE, nid);

    nid.cbSize = kNotifyIconDataSize;
    nid.hWnd = winId();
    nid.uID = 1;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = WM_MOUSEMOVE;
    nid.hIcon = windowIcon();
    // The tip, a NUL, then blanks to the end of the 64-character field.
    nid.szTip.fill(' ');
    const QByteArray tip = kTrayTip.toLatin1();
    std::memcpy(nid.szTip.data(), tip.constData(), tip.size());
    nid.szTip[tip.size()] = '\0';
    // The icon's mouse events, as the main window's mouse moves: x in twips.
    tray().onEvent = [this](int code) { Form_MouseMove(0, 0, double(code) * kTwipsPerPixel, 0); };
    // Trays that draw the icon's menu themselves offer the same popup menu.
    tray().setHostMenu(mnupopup);
    tray().notifyIcon(NIM_ADD, nid);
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
    Step([this] { Timer2->setEnabled(false); });
    Step([this] { Command9->hide(); });
    Step([this] { Command10->hide(); });
    // As the countdown's "Lock" does; a countdown running stops, and the
    // program's menus close before the lock is taken.
    Command12_Click();
    // Refused before the desktop was ever taken, or already given back.
    AnswerLockRequests(Locked());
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
    for (QMenu* menu : {mnupopup, pop_cmd, pop_hlp, file, cmd, hlp})
        if (menu->isVisible()) menu->hide();
    menuBar()->setActiveAction(nullptr);
}

void MainWindow::ReturnToIdle() {
    // Each statement a step: one that fails leaves the others to be done.
    Step([this] { Timer1->setEnabled(false); });
    Step([this] { show(); });
    Step([this] { Label3->setText(QStringLiteral("Idle...")); });
    Step([this] { Command8->hide(); });
    Step([this] { Command12->hide(); });
    Step([this] { LED1->setValue(true); });
}

}  // namespace app
