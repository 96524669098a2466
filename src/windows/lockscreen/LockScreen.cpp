#include "windows/lockscreen/LockScreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "windows/lockscreen/LockLayout.h"
#include "lockengine/LockKeeper.h"
#include "windows/common/Led.h"
#include "windows/common/Twips.h"
#include "services/guard/Steps.h"
#include "lockengine/DesktopKind.h"
#include "lockengine/LockDesktop.h"
#include "services/runtime/MessageBox.h"
#include "services/settings/PasswordCheck.h"
#include "lockengine/Monitors.h"
#include "services/desktop/Speech.h"
#include "services/runtime/Timer.h"
#include "services/settings/Numbers.h"
#include "services/settings/Settings.h"

namespace lock {

using namespace ui;
using settings::Str;
using settings::Val;

LockScreen::LockScreen(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFont(tahoma(9.75));
    paintBackground(this, kTeal);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/ktvr32.xpm")));
    setCursor(QCursor(QPixmap(QStringLiteral(":/pictures/lock_cursor.xpm")), 16, 15));
    setModal(true);
    setWindowTitle(QStringLiteral("KTVR - Lock"));

    topBand = new QLabel(QStringLiteral("Kestrovane System Lock"), this);
    topBand->setAlignment(Qt::AlignCenter);
    topBand->setFont(tahoma(24, true));
    paintText(topBand, kNavy, kLightGrey);
    leftBand = new QFrame(this);
    paintBackground(leftBand, kLightGrey);
    rightBand = new QFrame(this);
    paintBackground(rightBand, kLightGrey);
    bottomBand = new QLabel(this);
    bottomBand->setAlignment(Qt::AlignCenter);
    bottomBand->setFont(tahoma(24, true));
    paintText(bottomBand, kNavy, kLightGrey);
    lockedMessage = new QLabel(
        QStringLiteral("Your system is now locked. Please enter your password to reactivate the computer."), this);
    lockedMessage->setAlignment(Qt::AlignCenter);
    lockedMessage->setWordWrap(true);
    lockedMessage->setFont(tahoma(9.75, true));
    paintText(lockedMessage, kGreen, kTeal);
    enterHint = new QLabel(QStringLiteral("To enter a password, press 'enter'."), this);
    enterHint->setFont(tahoma(14.25));
    paintText(enterHint, kNavy, kTeal);
    passwordLabel = new QLabel(QStringLiteral("Password:"), this);
    passwordLabel->setFont(tahoma(24));
    passwordLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    paintText(passwordLabel, kGreen, kTeal);
    passwordBox = new PasswordBox(this);
    passwordBox->setFont(tahoma(20.25));
    passwordBox->setEnabled(false);
    GivePasswordBoxRoom();
    activateButton = new QPushButton(QStringLiteral("Activate"), this);
    activateButton->setEnabled(false);
    activateButton->setAutoDefault(false);  // Enter starts the entry, it never presses "Activate"
    activateButton->setDefault(false);
    secondsLine = new QLabel(this);
    secondsLine->setFont(tahoma(14.25));
    paintText(secondsLine, kNavy, kTeal);
    spokenLine = new QLabel(this);
    spokenLine->setFont(tahoma(14.25));
    spokenLine->setAlignment(Qt::AlignCenter);
    paintText(spokenLine, kNavy, kTeal);
    caption = new SpokenCaption(spokenLine);

    // Enabled as start() ends, so that a lock screen built ahead of its lock
    // does nothing until then.
    focusTimer = platform::newTimer(this, 10, false);
    focusTimerAfterFive = platform::newTimer(this, 10, false);
    entryTimer = platform::newTimer(this, 1000, false);
    // Their tick gives the focus to the window and shows the seconds: it only
    // has new work when one of those changed, and they are poked then.
    focusTimer->setIdleUntilPoked(true);
    focusTimerAfterFive->setIdleUntilPoked(true);

    connect(focusTimer, &platform::Timer::timeout, this, [this] { guarded("Focus", [this] { focusTick(); }); });
    connect(focusTimerAfterFive, &platform::Timer::timeout, this,
            [this] { guarded("Focus after 5", [this] { focusTickAfterFive(); }); });
    connect(entryTimer, &platform::Timer::timeout, this, [this] {
        guarded("Entry", [this] { entryTick(); });
        PokeFocusTimers();  // the count on secondsLine changed
    });
    connect(qApp, &QApplication::focusChanged, this, [this] { PokeFocusTimers(); });
    connect(activateButton, &QPushButton::clicked, this,
            [this] { guarded("Activate", [this] { activateClicked(); }); });

    for (QWidget* w : std::initializer_list<QWidget*>{topBand, bottomBand, lockedMessage, enterHint, passwordLabel,
                                                      passwordBox, activateButton, secondsLine, spokenLine})
        designFonts_.push_back({w, w->font().pointSizeF()});

    resize(px(kLayoutWidthTwips), px(kLayoutHeightTwips));
}

LockScreen::~LockScreen() {
    qApp->removeEventFilter(this);
    // Hiding the window, which the base class does after this body, moves the
    // focus: the application's signal must not reach a half-destroyed LockScreen.
    disconnect(qApp, nullptr, this, nullptr);
    WipePasswordBox();
    // Never leave the desktop taken, or the session shown as locked, by a
    // lock screen that no longer exists.
    if (desktopTaken_) {
        SetScreenSaverRunning(false);
        platform::lockDesktop().showDesktop();
    }
}

void LockScreen::resizeEvent(QResizeEvent*) { LayOut(); }

void LockScreen::LayOut() {
    // The window covers every monitor; its bands and controls go on one of
    // them, and the others show the plain background. Drawn by the keeper,
    // it is one output's design, whatever the monitors are.
    platform::MonitorService& m = platform::monitors();
    QRect area = platform::layoutMonitor(m.monitors(), m.pointer()).translated(-geometry().topLeft());
    if (!area.intersects(rect()) || platform::lockDesktop().drawsLockScreen()) area = rect();
    else area &= rect();
    const LockLayout layout(area);
    topBand->setGeometry(layout.topBand());
    bottomBand->setGeometry(layout.bottomBand());
    leftBand->setGeometry(layout.leftBand());
    rightBand->setGeometry(layout.rightBand());
    // The controls keep their places relative to the centre of that monitor.
    lockedMessage->setGeometry(layout.place(2880, 840, 6135, 855));
    enterHint->setGeometry(layout.place(3120, 2880, 5535, 645));
    passwordLabel->setGeometry(layout.place(3120, 3675, 2220, 645));
    passwordBox->setGeometry(layout.place(5400, 3675, 2700, 675));
    activateButton->setGeometry(layout.place(3120, 4440, 5535, 375));
    secondsLine->setGeometry(layout.place(3120, 4920, 5535, 645));
    // Below the seconds, wider than the controls above for the longest
    // text, and clear of the side bands.
    spokenLine->setGeometry(layout.place(1080, 5760, 9975, 645));
    // Shrunk with the layout where it is shrunk, so that every text keeps to
    // its place.
    for (const DesignFont& f : designFonts_) {
        QFont font = f.widget->font();
        font.setPointSizeF(layout.points(f.points));
        f.widget->setFont(font);
    }
    // Where the desktop's substitute for Tahoma runs wider, "Password:" grows
    // to the left rather than losing its end against the box.
    const int need = passwordLabel->fontMetrics().horizontalAdvance(passwordLabel->text()) + 2;
    if (need > passwordLabel->width()) {
        QRect r = passwordLabel->geometry();
        r.setLeft(r.right() + 1 - need);
        passwordLabel->setGeometry(r);
    }
}

void LockScreen::moveEvent(QMoveEvent*) { LayOut(); }

void LockScreen::guarded(const char* handler, const std::function<void()>& body) {
    // A run-time error or a processor fault inside a handler is told; the
    // lock stays, and the next event is handled as usual.
    const std::optional<guard::RuntimeError> error = guard::Try(body);
    if (!error) return;
    std::fprintf(stderr, "ktvr: lock screen %s: run-time error %d: %s\n", handler, error->Number,
                 qPrintable(error->Description));
    platform::MsgBox(QStringLiteral("An error occurred in the lock screen (%1). The system stays locked.")
                         .arg(QString::fromLatin1(handler)),
                     platform::IconWarning, platform::kAlertTitle);
}

namespace {
bool g_takingDesktop = false;
}  // namespace

bool LockScreen::TakingDesktop() { return g_takingDesktop; }

void LockScreen::ShowDesktop(bool show) {
    if (show) {
        if (desktopTaken_) platform::lockDesktop().showDesktop();
        desktopTaken_ = false;
    } else {
        desktopTaken_ = platform::lockDesktop().hideDesktop(this);
    }
}

void LockScreen::SetScreenSaverRunning(bool running) { platform::lockDesktop().setScreenSaverRunning(running); }

bool LockScreen::start() {
    using namespace settings;
    // The stored password is read first: one that cannot be read would let
    // nothing, or an empty entry, open the lock.
    platform::LockKeeper* keeper = platform::LockKeeper::instance();
    if (keeper && platform::LockKeeper::Relaunched()) {
        // Started again into the lock the keeper keeps: it opens with the
        // password it was taken with, as the keeper kept it, whatever the
        // settings file holds now.
        storedPassword = StoredPassword::fromKept(keeper->keptPassword(2000));
        if (storedPassword.isDamaged()) keeper->refuse("the lock keeper handed over no stored password");
    } else {
        storedPassword = StoredPassword::read();
    }
    if (storedPassword.isDamaged()) {
        TellPasswordUnusable(storedPassword);
        return false;
    }
    // The keeper keeps this password for the lock's whole length.
    if (keeper) keeper->lockPassword(storedPassword.shared());
    secondsAllowed = SecondsFromText(ReadSetting(Xtimepass), kDefaultSeconds);

    // Cover every screen before the desktop is taken, so that nothing shows
    // between the grab and the window. Where the keeper draws the lock
    // screen on every output, the window is laid out at its design size.
    if (platform::lockDesktop().drawsLockScreen()) {
        setGeometry(0, 0, px(kLayoutWidthTwips), px(kLayoutHeightTwips));
        LayOut();  // now: a window not yet shown hears of its size only when shown
    } else {
        const QRect all = platform::coveredArea(platform::monitors().monitors());
        if (!all.isEmpty()) setGeometry(all);
    }

    {
        const QScopedValueRollback<bool> taking(g_takingDesktop, true);
        ShowDesktop(false);
    }
    if (!desktopTaken_) {
        // Nothing is held from here on: the box is no lock, and a request
        // to end the program meanwhile is carried out at once.
        const platform::LockDesktop& desktop = platform::lockDesktop();
        platform::MsgBox(!desktop.supported() ? QString::fromStdString(desktop.unsupportedReason())
                         : desktop.lastFailure() == platform::FailureReason::HeldByAnotherClient
                             ? QStringLiteral("KTVR could not take the keyboard and mouse from another program, so "
                                              "the system was NOT locked. Please try again.")
                             : QStringLiteral("KTVR could not take the keyboard and mouse, so the system was NOT "
                                              "locked. Please try again."),
                         platform::IconWarning, platform::kAlertTitle);
        return false;
    }
    // The session is called locked once the lock is on the screen.
    firstFrameDue_ = true;
    isLocked = true;
    lockCount = ReadSetting(Xtimes);

    // Key preview: the window sees every key before the control that has it.
    qApp->installEventFilter(this);
    focusTimer->setEnabled(true);
    focusTimerAfterFive->setEnabled(true);
    // A lock screen drawn by the keeper is on the screen once the desktop
    // is taken (the compositor locks only once every output shows it); no
    // paint of the window's own comes to say so.
    if (platform::lockDesktop().drawsLockScreen() && !std::exchange(confirmQueued_, true))
        QTimer::singleShot(0, this, [this] { guarded("Paint", [this] { ConfirmFirstFrame(); }); });
    return true;
}

void LockScreen::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // A window is painted once it is mapped and exposed, and its picture
    // is handed to the display right after this: looked at once that is done.
    if (firstFrameDue_ && !confirming_ && !std::exchange(confirmQueued_, true))
        QTimer::singleShot(0, this, [this] { guarded("Paint", [this] { ConfirmFirstFrame(); }); });
}

void LockScreen::ConfirmFirstFrame() {
    confirmQueued_ = false;
    // Unlocked meanwhile: nothing to tell.
    platform::LockDesktop& desktop = platform::lockDesktop();
    if (!firstFrameDue_ || !desktopTaken_) return;
    if (!desktop.onScreen(this) || (!desktop.drawsLockScreen() && !testAttribute(Qt::WA_Mapped))) {
        // Not yet where it stays, or unmapped as Qt knows (painted again as
        // it comes back). The move need not bring a paint (the display may
        // keep the picture).
        ConfirmAgainShortly();
        return;
    }
    // The picture painted before may have gone as the window was moved to
    // where it stays: painted once more, now that it is there, and handed
    // to the display at once. Then the screen is asked whether it shows that
    // picture; the lock screen's own rendering for that comparison is
    // painted while confirming, so it asks for no further look.
    bool inPlace = false, drawn = false;
    {
        const QScopedValueRollback<bool> confirming(confirming_, true);
        repaint();
        inPlace = desktop.onScreen(this);
        drawn = inPlace && desktop.showsAsPainted(this);
    }
    if (!inPlace) {
        ConfirmFirstFrame();
        return;
    }
    if (!drawn) {
        ConfirmAgainShortly();
        return;
    }
    firstFrameDue_ = false;
    shownOnScreen_ = true;
    SetScreenSaverRunning(true);
    emit OnScreen();
}

// Looked at again shortly, for a few seconds, and at the next paint.
void LockScreen::ConfirmAgainShortly() {
    if (++confirmTries_ < kConfirmTries && !std::exchange(confirmQueued_, true))
        QTimer::singleShot(kConfirmPauseMs, Qt::PreciseTimer, this,
                           [this] { guarded("Paint", [this] { ConfirmFirstFrame(); }); });
}

void LockScreen::TellPasswordUnusable(const settings::StoredPassword& password) { platform::Alert(password.refusal()); }

void LockScreen::TakeFocus() {
    // A box of the program's own over the lock keeps the keyboard.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this) return;
    activateWindow();
    if (!focusWidget()) setFocus(Qt::OtherFocusReason);
}

void LockScreen::showSecondsLeft(int seconds) {
    secondsLeft_ = seconds;
    secondsLine->setText(Str(seconds));
}

void LockScreen::Say(const QString& text) {
    // Shown first: a speech engine that fails leaves the text on the screen.
    caption->show(text);
    platform::speech().speak(text);
}

void LockScreen::focusTick() {
    TakeFocus();
    showSecondsLeft(secondsAllowed);
}

void LockScreen::focusTickAfterFive() {
    TakeFocus();
    showSecondsLeft(secondsAllowed);
}

void LockScreen::typedKey(int key) {
    if (key == kEnterKey) {
        focusTimer->setEnabled(false);
        focusTimerAfterFive->setEnabled(false);
        entryTimer->setEnabled(true);
        passwordBox->setEnabled(true);
        // The box takes the keyboard at once: the keys typed right after
        // Enter go to it, in order, however fast they come. Enter itself
        // has already gone to the control that had it.
        passwordBox->setFocus(Qt::OtherFocusReason);
    }
    if (key == kAddSecondsKey) {
        focusTimer->setEnabled(false);
        secondsAllowed = settings::SaturatingAdd(secondsAllowed, 5);
        focusTimerAfterFive->setEnabled(true);
    }
}

void LockScreen::CheckTypedPassword(std::function<void(bool)> then) {
    const settings::TextDigest::Value typed = digester_.of(passwordBox->text());
    settings::WipeWorkingState();  // the digest went through registers and the stack
    // A text already checked is not checked again: its answer is kept (by
    // the text's digest, not the text).
    if (lastCompared_ && settings::TextDigest::same(*lastCompared_, typed)) {
        then(lastMatched_);
        return;
    }
    // One check at a time: a tick that comes while one runs leaves the
    // answer to the running one, which finishes the entry as it then stands.
    if (checking_) return;
    checking_ = true;
    platform::passwordChecker().check(storedPassword.shared(), passwordBox->text().toUtf8(), this,
                                      [this, typed, then = std::move(then)](bool matches) {
                                          checking_ = false;
                                          lastCompared_ = typed;
                                          lastMatched_ = matches;
                                          then(matches);
                                      });
    // The text's conversion above went through registers and the stack.
    settings::WipeWorkingState();
}

void LockScreen::GivePasswordBoxRoom() {
    // An empty text with room for more than any password, handed to the box
    // and not kept here: the box types into it where it lies, so that no
    // shorter copy of the password is left in freed memory as the text grows.
    QString room;
    room.reserve(kPasswordBoxRoom);
    passwordBox->setText(room);
}

void LockScreen::WipePasswordBox() {
    // The box's own text is overwritten where it lies, then dropped.
    QString typed = passwordBox->text();
    settings::WipeText(typed);
    // Its undo history keeps every character typed or taken away, in
    // storage that emptying the box keeps: it is written over, from its
    // start, with as many entries of blanks as it can hold, then emptied.
    passwordBox->setText(QString());
    const qsizetype entries = passwordBox->historyEntries();
    // Written in long strides: the box's own bound would make it many short ones.
    passwordBox->setMaxLength(int(kPasswordBoxRoom));
    const int chunk = passwordBox->maxLength();
    for (qsizetype written = 0; written < entries;) {
        const int n = int(std::min<qsizetype>(chunk, entries - written));
        passwordBox->insert(QString(n, QLatin1Char(' ')));
        passwordBox->selectAll();
        passwordBox->del();
        written += 2 * qsizetype(n) + 1;
    }
    passwordBox->setMaxLength(PasswordBox::kLongest);
    passwordBox->historyWiped();
    GivePasswordBoxRoom();
    settings::WipeWorkingState();
}

void LockScreen::entryTick() {
    --secondsLeft_;
    secondsLine->setText(Str(secondsLeft_) + QStringLiteral("  seconds to enter a password."));
    passwordBox->setFocus(Qt::OtherFocusReason);
    // The text as it stands at this tick is checked off this thread; the
    // screen keeps repainting and taking keys meanwhile.
    CheckTypedPassword([this](bool accepted) { guarded("Entry", [this, accepted] { FinishEntryTick(accepted); }); });
}

void LockScreen::FinishEntryTick(bool accepted) {
    // The entry may have ended while the check ran.
    if (!entryTimer->isEnabled()) return;
    if (accepted) {
        isLocked = false;
        entryTimer->setEnabled(false);
        focusTimer->setEnabled(false);
        showSecondsLeft(secondsAllowed);
        Say(QStringLiteral("Password Accepted."));
        platform::MsgBox(QStringLiteral("Password Accepted."), platform::OkOnly, platform::kAlertTitle);
        passwordBox->setEnabled(false);
        activateButton->setEnabled(true);
    }
    // The tick that accepts the password never times it out again: with no
    // seconds allowed (0) the count shown after the acceptance reads 0.
    if (!accepted && secondsLeft_ == 0) {
        Say(QStringLiteral("The password you have entered is incorrect."));
        focusTimer->setEnabled(true);
        entryTimer->setEnabled(false);
        WipePasswordBox();
        passwordBox->setEnabled(false);
        activateButton->setEnabled(false);
    }
}

void LockScreen::activateClicked() {
    isLocked = false;
    firstFrameDue_ = false;
    WipePasswordBox();  // it has served
    SetScreenSaverRunning(false);
    ShowDesktop(true);
    done(QDialog::Accepted);
    // The owner brings its own window back; the count follows.
    emit Unlocked();
    settings::WriteSetting(settings::name1, settings::kFalse);
    lockCount = Str(Val(lockCount) + 1);
    settings::WriteSetting(settings::Xtimes, lockCount);
}

bool LockScreen::mayClose() { return !isLocked; }

void LockScreen::lostFocus() {
    // Only another program taking the focus is answered: the program's own
    // boxes over the lock keep theirs.
    if (isVisible() && !QApplication::activeWindow()) TakeFocus();
}

void LockScreen::closeEvent(QCloseEvent* event) {
    if (mayClose()) event->accept();
    else event->ignore();
}

void LockScreen::reject() {
    // Escape and the window manager's close both come here.
    if (mayClose()) QDialog::reject();
}

void LockScreen::done(int result) {
    if (mayClose()) QDialog::done(result);
}

void LockScreen::keyPressEvent(QKeyEvent* event) {
    // No key of its own closes the lock screen or presses a button.
    event->accept();
}

void LockScreen::PokeFocusTimers() {
    focusTimer->poke();
    focusTimerAfterFive->poke();
}

void LockScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        PokeFocusTimers();
        if (!isActiveWindow()) QTimer::singleShot(0, this, [this] { guarded("LostFocus", [this] { lostFocus(); }); });
    }
    QDialog::changeEvent(event);
}

bool LockScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    // Each key once, at the widget it goes to first: the focus widget, or the
    // window itself when nothing inside has the focus.
    // The window's own focus widget: the application's may be none while
    // another client has just taken the X focus.
    QWidget* first = focusWidget();
    if (watched != (first ? first : static_cast<QWidget*>(this))) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int ascii = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) ascii = kEnterKey;
    else if (key->text().size() == 1) ascii = key->text().at(0).unicode();
    if (ascii) {
        guarded("Key", [this, ascii] { typedKey(ascii); });
        PokeFocusTimers();  // the seconds may have changed
    }
    return false;
}

}  // namespace lock
