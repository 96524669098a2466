#include "windows/update/UpdateDialog.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <cstdlib>

#include "windows/common/HeaderBand.h"
#include "services/desktop/OpenDocument.h"
#include "windows/common/SoundCue.h"
#include "windows/common/Twips.h"
#include "services/guard/Steps.h"
#include "services/settings/AnsiCodePage.h"
#include "services/runtime/MessageBox.h"
#include "services/runtime/Timer.h"
#include "services/network/UrlFetch.h"
#include "ktvr/Version.h"

namespace update {

using namespace app;
using namespace ui;
using guard::Step;
using guard::StepTest;

namespace {

const QString kUpToDate = QStringLiteral("You have the most up to date version available.");
const QString kNewVersion =
    QStringLiteral("There is a new version available. It is recommended you download and install the update.");
const QString kNotice = QStringLiteral("Please note you must be connected to the Internet to use this feature.");
const QString kNoAddress = QStringLiteral("No update address is configured for this copy.");
const QString kNotAWebAddress =
    QStringLiteral("The download address the web site gave is not a web address, so it was not opened.");

// The number of the run-time error a failed fetch raises.
constexpr int kFetchFailed = 35761;

}  // namespace

UpdateDialog::UpdateDialog(QWidget* owner) : QDialog(owner) {
    SetUpSmallWindow(this, QStringLiteral("KTVR - Check For Update"), 4650, 3165);
    const HeaderBand header = BuildHeaderBand(this, QStringLiteral("Check for Update"), 4650);
    closeButton = header.closeButton;
    // The title runs up to the "Close" button, a little smaller where the
    // desktop's face for Tahoma is too wide for it.
    QLabel* title = header.title;
    place(title, 600, 90, 2820, 375);
    QFont titleFont = title->font();
    while (QFontMetrics(titleFont).horizontalAdvance(title->text()) > title->width() && titleFont.pointSizeF() > 9)
        titleFont.setPointSizeF(titleFont.pointSizeF() - 0.75);
    title->setFont(titleFont);

    // The two version rows: a caption right-aligned against its value.
    auto row = [this](QLabel*& caption, const char* text, QLabel*& value, int top) {
        caption = new QLabel(QString::fromLatin1(text), this);
        place(caption, 0, top, 3060, 285);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setFont(tahoma(9.75, true));
        paintText(caption, kNavy, kTeal);
        value = new QLabel(this);
        place(value, 3120, top, 1410, 285);
        // What the web site sends is shown as it is, never as markup.
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        paintText(value, Qt::black, kTeal);
    };
    row(installedCaption, "Currently Installed Version:", installedVersion, 660);
    row(availableCaption, "Currently Availabe Version:", availableVersion, 990);

    // Two lines in Tahoma; room for a third where the desktop's nearest face
    // runs wider.
    resultMessage = new QLabel(this);
    place(resultMessage, 120, 1320, 4410, 720);
    resultMessage->setAlignment(Qt::AlignCenter);
    resultMessage->setWordWrap(true);
    paintText(resultMessage, kGreen, kTeal);

    progressBar = new QProgressBar(this);
    place(progressBar, 120, 2100, 4410, 255);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->hide();

    checkButton = new QPushButton(QStringLiteral("Check"), this);
    place(checkButton, 120, 2520, 1215, 375);
    downloadButton = new QPushButton(QStringLiteral("Download Update"), this);
    place(downloadButton, 1425, 2520, 1800, 375);
    downloadButton->hide();
    // Enter presses no button of its own accord.
    for (QPushButton* b : {closeButton, checkButton, downloadButton}) b->setAutoDefault(false);
    setTabOrder(checkButton, downloadButton);
    setTabOrder(downloadButton, closeButton);

    checkTimer_ = platform::newTimer(this, 1000, false);
    barTimer_ = platform::newTimer(this, 1000, true);

    connect(closeButton, &QPushButton::clicked, this, &UpdateDialog::closeClicked);
    connect(checkButton, &QPushButton::clicked, this, &UpdateDialog::checkClicked);
    connect(downloadButton, &QPushButton::clicked, this, &UpdateDialog::downloadClicked);
    connect(checkTimer_, &platform::Timer::timeout, this, &UpdateDialog::runCheck);
    connect(barTimer_, &platform::Timer::timeout, this, &UpdateDialog::hideBarWhenIdle);
    centreOnScreen(this);
    checkButton->setFocus();
    Step([this] { installedVersion->setText(QString::fromLatin1(ktvr::kVersion)); });
}

QString UpdateDialog::UpdateFileAddress() { return WebSiteAddress() + QStringLiteral("/products/ktvr/update.txt"); }

QString UpdateDialog::LocationFileAddress() { return WebSiteAddress() + QStringLiteral("/products/ktvr/location.txt"); }

double UpdateDialog::VersionValue(const QString& text) {
    QByteArray s;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        s += c.unicode() < 128 ? char(c.unicode()) : '\x7f';  // anything else ends the number
    }
    // [sign] digits [. digits], at least one digit in all.
    qsizetype i = 0;
    QByteArray number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
    QByteArray whole, fraction;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') whole += s[i++];
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') fraction += s[i++];
    }
    if (whole.isEmpty() && fraction.isEmpty()) return 0;
    number += (whole.isEmpty() ? QByteArray("0") : whole) + '.' + (fraction.isEmpty() ? QByteArray("0") : fraction);
    return std::strtod(number.constData(), nullptr);
}

bool UpdateDialog::IsWebAddress(const QString& location) {
    const QString address = location.trimmed();
    if (address.isEmpty()) return false;
    // One address: nothing blank or unprintable inside it.
    for (QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return false;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
           !url.host().isEmpty();
}

QString UpdateDialog::fetchText(const QString& address) {
    // While a fetch waits the window takes no input; a close request is
    // refused until the fetch is over.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(fetching_);
    const platform::FetchResult result = platform::urlFetch().fetch(QUrl(address));
    if (!result.ok) guard::Raise(kFetchFailed, QStringLiteral("UpdateFetch"), result.error);
    // Files saved by an editor end in a line end: what stands around the
    // text is no part of it.
    return platform::fromAnsi(result.body).trimmed();
}

void UpdateDialog::closeClicked() {
    Step([] { SoundCue(); });
    Step([this] { close(); });
}

void UpdateDialog::checkClicked() {
    Step([] { SoundCue(); });
    // Each check starts from nothing: no answer of an earlier one stays.
    Step([this] { downloadButton->hide(); });
    Step([this] { availableVersion->clear(); });
    Step([this] { resultMessage->clear(); });
    Step([this] { downloadLocation_.clear(); });
    // A build that kept the placeholder address has no web site to ask.
    if (StepTest([] { return !WebSiteConfigured(); })) {
        Step([this] { resultMessage->setText(kNoAddress); });
        return;
    }
    if (StepTest([] {
            return platform::MsgBox(kNotice, platform::OkCancel | platform::IconWarning, platform::kAlertTitle) !=
                   platform::AnswerOk;
        })) {
        Step([this] { close(); });
        return;
    }
    Step([this] { downloadLocation_ = fetchText(LocationFileAddress()); });
    Step([this] { progressBar->show(); });
    Step([this] { checkTimer_->setEnabled(true); });
    Step([this] { progressBar->setValue(0); });
}

void UpdateDialog::runCheck() {
    Step([this] { progressBar->setValue(25); });
    Step([this] { availableVersion->setText(fetchText(UpdateFileAddress())); });
    Step([this] { progressBar->setValue(75); });
    if (StepTest([this] { return installedVersion->text() == availableVersion->text(); }))
        Step([this] { resultMessage->setText(kUpToDate); });
    if (StepTest([this] { return VersionValue(availableVersion->text()) > VersionValue(installedVersion->text()); })) {
        Step([this] { resultMessage->setText(kNewVersion); });
        Step([this] { downloadButton->show(); });
    }
    Step([this] { progressBar->setValue(100); });
    Step([this] { checkTimer_->setEnabled(false); });
}

void UpdateDialog::hideBarWhenIdle() {
    if (StepTest([this] { return !checkTimer_->isEnabled(); })) Step([this] { progressBar->hide(); });
}

void UpdateDialog::downloadClicked() {
    Step([] { SoundCue(); });
    // Only a web address is handed on: a changed web site must not be able
    // to make the program open a local file or start a program.
    QString location;
    bool web = false;
    Step([&] {
        location = downloadLocation_.trimmed();
        web = IsWebAddress(location);
    });
    if (web) Step([&] { OpenDocument(location); });
    else Step([] { platform::Alert(kNotAWebAddress); });
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
    if (fetching_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace update
