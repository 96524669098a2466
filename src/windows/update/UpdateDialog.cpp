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
const QString kNotAWebAddress =
    QStringLiteral("The download address the web site gave is not a web address, so it was not opened.");

// The run-time error of a fetch that failed, as the transfer control numbers it.
constexpr int kFetchFailed = 35761;

}  // namespace

UpdateDialog::UpdateDialog(QWidget* owner) : QDialog(owner) {
    SetUpSmallWindow(this, QStringLiteral("KTVR - Check For Update"), 4650, 3165);
    const HeaderBand header = BuildHeaderBand(this, QStringLiteral("Check for Update"), 4650);
    Shape1 = header.Shape1;
    Picture1 = header.Picture1;
    Label1 = header.Label1;
    Command1 = header.Command1;
    Line1 = header.Line1;
    // The title runs up to the "Close" button, a little smaller where the
    // desktop's face for Tahoma is too wide for it.
    place(Label1, 600, 90, 2820, 375);
    QFont title = Label1->font();
    while (QFontMetrics(title).horizontalAdvance(Label1->text()) > Label1->width() && title.pointSizeF() > 9)
        title.setPointSizeF(title.pointSizeF() - 0.75);
    Label1->setFont(title);

    Label7 = new QLabel(this);
    Label7->setTextFormat(Qt::PlainText);
    Label7->hide();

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
    row(Label2, "Currently Installed Version:", Label3, 660);
    row(Label4, "Currently Availabe Version:", Label5, 990);

    // Two lines in Tahoma; room for a third where the desktop's nearest face
    // runs wider.
    Label6 = new QLabel(this);
    place(Label6, 120, 1320, 4410, 720);
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setWordWrap(true);
    paintText(Label6, kGreen, kTeal);

    ProgressBar1 = new QProgressBar(this);
    place(ProgressBar1, 120, 2100, 4410, 255);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    Command2 = new QPushButton(QStringLiteral("Check"), this);
    place(Command2, 120, 2520, 1215, 375);
    Command3 = new QPushButton(QStringLiteral("Download Update"), this);
    place(Command3, 1425, 2520, 1800, 375);
    Command3->hide();
    // Enter presses no button of its own accord.
    for (QPushButton* b : {Command1, Command2, Command3}) b->setAutoDefault(false);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command1);

    Timer1 = platform::newTimer(this, 1000, false);
    Timer2 = platform::newTimer(this, 1000, true);

    connect(Command1, &QPushButton::clicked, this, &UpdateDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &UpdateDialog::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &UpdateDialog::Command3_Click);
    connect(Timer1, &platform::Timer::timeout, this, &UpdateDialog::Timer1_Timer);
    connect(Timer2, &platform::Timer::timeout, this, &UpdateDialog::Timer2_Timer);
    centreOnScreen(this);
    Command2->setFocus();
    Form_Load();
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

QString UpdateDialog::OpenURL(const QString& address) {
    // While a fetch waits the window takes no input; a close request is
    // refused until the fetch is over.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(fetching_);
    const platform::FetchResult result = platform::urlFetch().fetch(QUrl(address));
    if (!result.ok) guard::Raise(kFetchFailed, QStringLiteral("Inet1"), result.error);
    return platform::fromAnsi(result.body);
}

void UpdateDialog::Form_Load() {
    Step([this] { Label3->setText(QString::fromLatin1(ktvr::kVersion)); });
}

void UpdateDialog::Command1_Click() {
    Step([] { SoundCue(); });
    Step([this] { close(); });
}

void UpdateDialog::Command2_Click() {
    Step([] { SoundCue(); });
    if (StepTest([] {
            return platform::MsgBox(kNotice, platform::OkCancel | platform::IconWarning, platform::kAlertTitle) !=
                   platform::AnswerOk;
        })) {
        Step([this] { close(); });
        return;
    }
    Step([this] { Label7->setText(OpenURL(LocationFileAddress())); });
    Step([this] { ProgressBar1->show(); });
    Step([this] { Timer1->setEnabled(true); });
    Step([this] { Label5->clear(); });
    Step([this] { Label6->clear(); });
    Step([this] { ProgressBar1->setValue(0); });
}

void UpdateDialog::Timer1_Timer() {
    Step([this] { ProgressBar1->setValue(25); });
    Step([this] { Label5->setText(OpenURL(UpdateFileAddress())); });
    Step([this] { ProgressBar1->setValue(75); });
    if (StepTest([this] { return Label3->text() == Label5->text(); })) Step([this] { Label6->setText(kUpToDate); });
    if (StepTest([this] { return VersionValue(Label5->text()) > VersionValue(Label3->text()); })) {
        Step([this] { Label6->setText(kNewVersion); });
        Step([this] { Command3->show(); });
    }
    Step([this] { ProgressBar1->setValue(100); });
    Step([this] { Timer1->setEnabled(false); });
}

void UpdateDialog::Timer2_Timer() {
    if (StepTest([this] { return !Timer1->isEnabled(); })) Step([this] { ProgressBar1->hide(); });
}

void UpdateDialog::Command3_Click() {
    Step([] { SoundCue(); });
    // Only a web address is handed on: a changed web site must not be able
    // to make the program open a local file or start a program.
    QString location;
    bool web = false;
    Step([&] {
        location = Label7->text().trimmed();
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
