/*
 * Builds a fixed-size box of labels, rules and two buttons, placed in twips, and answers what the
 * user does in it. The constructor lays everything out and connects the buttons to their slots;
 * the link is a plain label, so its clicks arrive through the event filter instead. Escape is
 * turned into a click of OK, and closing emits the idle text for the status line. The controls are
 * children of the dialog and are destroyed with it.
 */
#include "windows/about/AboutDialog.h"

#include <QCloseEvent>
#include <algorithm>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "services/desktop/OpenDocument.h"
#include "windows/common/SoundCue.h"
#include "windows/common/Twips.h"
#include "windows/common/WindowFrame.h"
#include "services/guard/Steps.h"
#include "services/runtime/MessageBox.h"
#include "services/desktop/Shell.h"
#include "services/desktop/SystemInformation.h"
#include "ktvr/Version.h"

namespace about {

using namespace app;
using namespace ui;
using guard::Step;

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    // A fixed dialog frame: no minimise or maximise box, no size grip.
    SetFrame(this, QStringLiteral("About KTVR"), TitleButtons::Close);
    setFixedSize(px(5730), px(3555));
    setFont(tahoma(9.75));
    paintBackground(this, kTeal);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/ktvr32.xpm")));

    auto* header = new QFrame(this);
    place(header, 0, 0, 5730, 615);
    paintBackground(header, kLightGrey);
    // The title is a child of the dialog, not of the header frame, and is created after it so that
    // it is drawn on top. It therefore needs the header's grey as its own background.
    title = new QLabel(QStringLiteral("About Kestrovane System Lock"), this);
    place(title, 120, 120, 5490, 375);
    title->setFont(tahoma(14.25, true));
    paintText(title, kNavy, kLightGrey);
    auto* headerRule = new QFrame(this);
    place(headerRule, 0, 600, 5730, 30);
    paintBackground(headerRule, kNavy);

    auto* icon = new QLabel(this);
    place(icon, 120, 780, 495, 495);
    icon->setPixmap(QPixmap(QStringLiteral(":/pictures/ktvr32.xpm")));
    edition = new QLabel(QStringLiteral("Standard Edition"), this);
    place(edition, 780, 780, 4800, 330);
    edition->setFont(tahoma(12, true));
    paintText(edition, kGreen, kTeal);
    versionCaption = new QLabel(QStringLiteral("Version"), this);
    place(versionCaption, 780, 1140, 840, 285);
    versionCaption->setFont(tahoma(9.75, true));
    version = new QLabel(QString::fromLatin1(ktvr::kVersion), this);
    place(version, 1620, 1140, 480, 285);
    version->setFont(tahoma(9.75, true));
    build = new QLabel(QStringLiteral("Build #1200"), this);
    place(build, 2160, 1140, 1800, 285);
    for (QLabel* l : {versionCaption, version, build}) paintText(l, Qt::black, kTeal);
    // "Version", the version and the build side by side, however wide the
    // desktop's font draws them.
    int x = versionCaption->x();
    for (QLabel* l : {versionCaption, version, build}) {
        // A label never gets narrower than its placed width; it grows only when its text plus 2
        // pixels needs more. The fonts must be set before this, as the measuring uses them.
        l->setGeometry(x, l->y(), std::max(l->width(), l->fontMetrics().horizontalAdvance(l->text()) + 2), l->height());
        // right() is the last pixel inside the label: one at x 50 that is 40 wide gives 89, and
        // the next label starts px(90) after that.
        x = l->geometry().right() + px(90);
    }

    webSiteLink = new QLabel(WebSiteAddress(), this);
    place(webSiteLink, 0, 1560, 5730, 285);
    webSiteLink->setAlignment(Qt::AlignCenter);
    webSiteLink->setFont(tahoma(9.75, true));
    paintText(webSiteLink, kGreen, kTeal);
    webSiteLink->setCursor(QCursor(QPixmap(QStringLiteral(":/pictures/lock_cursor.xpm")), 16, 15));
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release.
    webSiteLink->installEventFilter(this);
    auto* linkRule = new QFrame(this);
    place(linkRule, 0, 1950, 5730, 30);
    paintBackground(linkRule, kNavy);

    legalNotice = new QLabel(
        QStringLiteral("Kestrovane System Lock is copyright (c) 2026 Kestrovane Software. It is provided as is, "
                       "without warranty of any kind."),
        this);
    place(legalNotice, 120, 2100, 3840, 1140);
    legalNotice->setWordWrap(true);
    legalNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paintText(legalNotice, Qt::black, kTeal);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    place(okButton, 4080, 2160, 1530, 375);
    okButton->setToolTip(QStringLiteral("Closes this screen."));
    okButton->setDefault(true);
    systemInfoButton = new QPushButton(QStringLiteral("&System Info..."), this);
    place(systemInfoButton, 4080, 2640, 1530, 375);

    connect(okButton, &QPushButton::clicked, this, &AboutDialog::okClicked);
    connect(systemInfoButton, &QPushButton::clicked, this, &AboutDialog::systemInfoClicked);
    centreOnScreen(this);
}

void AboutDialog::okClicked() {
    Step([] { SoundCue(); });
    // Closing runs closeEvent, which emits the idle text too, so a listener hears it twice when OK
    // is used.
    Step([this] { close(); });
    Step([this] { emit statusText(QStringLiteral("Idle...")); });
}

void AboutDialog::systemInfoClicked() {
    Step([] { SoundCue(); });
    Step([this] { startSystemInformation(); });
}

void AboutDialog::webSiteLinkClicked() {
    // The label's text is also the address that is opened, so rewording the label would change the
    // target.
    if (guard::StepTest([] { return AskToOpenWebSite(); })) Step([this] { OpenDocument(webSiteLink->text()); });
}

void AboutDialog::closeEvent(QCloseEvent* event) {
    // However the box closes, the status line is idle again.
    Step([this] { emit statusText(QStringLiteral("Idle...")); });
    QDialog::closeEvent(event);
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    // OK is the cancel button too: Escape presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The base class would answer Escape with reject(); clicking the button goes through
        // okClicked and so plays the sound as well.
        okButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    // The label receives the release even when the pointer has been dragged off it, so the
    // position test lets the user back out of a click. The label spans the whole width of the box,
    // so a click beside the text counts too.
    if (watched == webSiteLink && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        webSiteLink->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        webSiteLinkClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::startSystemInformation() {
    // Every failure on the way, a start that fails included, ends in the
    // message.
    bool started = false;
    guard::Try([&started] {
        const QString program = platform::systemInformation().programPath();
        // The path is tested first, so an empty one is never handed to the shell. If anything
        // fails before this assignment, started stays false and the message below appears.
        started = !program.isEmpty() && platform::shell().startProgram(program);
    });
    if (!started) platform::MsgBox(QStringLiteral("System Information Is Unavailable At This Time"), platform::OkOnly);
}

}  // namespace about
