#include "windows/about/AboutDialog.h"

#include <QCloseEvent>
#include <algorithm>
#include <QCursor>
#include <QFileInfo>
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
#include "ktvr/Version.h"

namespace about {

using namespace app;
using namespace ui;
using guard::Step;

namespace {

// Where the system information program is registered.
const QString gREGKEYSYSINFO = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString gREGVALSYSINFO = QStringLiteral("PATH");
const QString gREGKEYSYSINFOLOC = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString gREGVALSYSINFOLOC = QStringLiteral("MSINFO");

constexpr quint32 kValueBufferSize = 1024;

}  // namespace

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    // A fixed dialog frame: no minimise or maximise box, no size grip.
    SetFrame(this, QStringLiteral("About KTVR"), TitleButtons::Close);
    setFixedSize(px(5730), px(3555));
    setFont(tahoma(9.75));
    paintBackground(this, kTeal);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/ktvr32.xpm")));

    Shape1 = new QFrame(this);
    place(Shape1, 0, 0, 5730, 615);
    paintBackground(Shape1, kLightGrey);
    Label2 = new QLabel(QStringLiteral("About Kestrovane System Lock"), this);
    place(Label2, 120, 120, 5490, 375);
    Label2->setFont(tahoma(14.25, true));
    paintText(Label2, kNavy, kLightGrey);
    Line2 = new QFrame(this);
    place(Line2, 0, 600, 5730, 30);
    paintBackground(Line2, kNavy);

    Picture1 = new QLabel(this);
    place(Picture1, 120, 780, 495, 495);
    Picture1->setPixmap(QPixmap(QStringLiteral(":/pictures/ktvr32.xpm")));
    Label4 = new QLabel(QStringLiteral("Standard Edition"), this);
    place(Label4, 780, 780, 4800, 330);
    Label4->setFont(tahoma(12, true));
    paintText(Label4, kGreen, kTeal);
    Label6 = new QLabel(QStringLiteral("Version"), this);
    place(Label6, 780, 1140, 840, 285);
    Label6->setFont(tahoma(9.75, true));
    Label3 = new QLabel(QString::fromLatin1(ktvr::kVersion), this);
    place(Label3, 1620, 1140, 480, 285);
    Label3->setFont(tahoma(9.75, true));
    Label5 = new QLabel(QStringLiteral("Build #1200"), this);
    place(Label5, 2160, 1140, 1800, 285);
    for (QLabel* l : {Label6, Label3, Label5}) paintText(l, Qt::black, kTeal);
    // "Version", the version and the build side by side, however wide the
    // desktop's font draws them.
    int x = Label6->x();
    for (QLabel* l : {Label6, Label3, Label5}) {
        l->setGeometry(x, l->y(), std::max(l->width(), l->fontMetrics().horizontalAdvance(l->text()) + 2), l->height());
        x = l->geometry().right() + px(90);
    }

    Label1 = new QLabel(WebSiteAddress(), this);
    place(Label1, 0, 1560, 5730, 285);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(tahoma(9.75, true));
    paintText(Label1, kGreen, kTeal);
    Label1->setCursor(QCursor(QPixmap(QStringLiteral(":/pictures/lock_cursor.xpm")), 16, 15));
    Label1->installEventFilter(this);
    Line1 = new QFrame(this);
    place(Line1, 0, 1950, 5730, 30);
    paintBackground(Line1, kNavy);

    lblDisclaimer = new QLabel(
        QStringLiteral("Kestrovane System Lock is copyright (c) 2026 Kestrovane Software. It is provided as is, "
                       "without warranty of any kind."),
        this);
    place(lblDisclaimer, 120, 2100, 3840, 1140);
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paintText(lblDisclaimer, Qt::black, kTeal);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    place(cmdOK, 4080, 2160, 1530, 375);
    cmdOK->setToolTip(QStringLiteral("Closes this screen."));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    place(cmdSysInfo, 4080, 2640, 1530, 375);

    connect(cmdOK, &QPushButton::clicked, this, &AboutDialog::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &AboutDialog::cmdSysInfo_Click);
    centreOnScreen(this);
}

void AboutDialog::cmdOK_Click() {
    Step([] { SoundCue(); });
    Step([this] { close(); });
    Step([this] { emit statusText(QStringLiteral("Idle...")); });
}

void AboutDialog::cmdSysInfo_Click() {
    Step([] { SoundCue(); });
    Step([this] { StartSysInfo(); });
}

void AboutDialog::Label1_Click() {
    if (guard::StepTest([] { return AskToOpenWebSite(); })) Step([this] { OpenDocument(Label1->text()); });
}

void AboutDialog::Form_Unload() {
    Step([this] { emit statusText(QStringLiteral("Idle...")); });
}

void AboutDialog::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QDialog::closeEvent(event);
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    // OK is the cancel button too: Escape presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        Label1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        Label1_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::StartSysInfo() {
    // Every failure on the way, a start that fails included, ends in the
    // message.
    const std::optional<guard::RuntimeError> error = guard::Try([] {
        QString SysInfoPath;
        if (GetKeyValue(platform::HKEY_LOCAL_MACHINE, gREGKEYSYSINFO, gREGVALSYSINFO, SysInfoPath)) {
            // found at its registered path
        } else if (GetKeyValue(platform::HKEY_LOCAL_MACHINE, gREGKEYSYSINFOLOC, gREGVALSYSINFOLOC, SysInfoPath)) {
            const QString program = SysInfoPath + QStringLiteral("/MSINFO32.EXE");
            if (!QFileInfo(program).isFile())
                guard::Raise(53, QStringLiteral("AboutDialog"), QStringLiteral("File not found"));
            SysInfoPath = program;
        } else {
            guard::Raise(53, QStringLiteral("AboutDialog"), QStringLiteral("File not found"));
        }
        if (!platform::shell().startProgram(SysInfoPath))
            guard::Raise(53, QStringLiteral("AboutDialog"), QStringLiteral("File not found"));
    });
    if (error) platform::MsgBox(QStringLiteral("System Information Is Unavailable At This Time"), platform::OkOnly);
}

bool AboutDialog::GetKeyValue(platform::HKEY KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                              QString& KeyVal) {
    using namespace platform;
    HKEY hKey = 0;
    auto fail = [&] {
        KeyVal.clear();
        registry().RegCloseKey(hKey);  // a key that did not open is handed over too
        return false;
    };
    if (registry().RegOpenKeyEx(KeyRoot, KeyName, 0, KEY_QUERY_AND_CHANGE, &hKey) != ERROR_SUCCESS) return fail();

    QByteArray tmpVal(kValueBufferSize, '\0');
    quint32 KeyValSize = kValueBufferSize;
    quint32 KeyValType = REG_NONE;
    if (registry().RegQueryValueEx(hKey, SubKeyRef, &KeyValType, tmpVal.data(), &KeyValSize) != ERROR_SUCCESS)
        return fail();

    // The data as long as reported, less a closing zero byte. An empty value
    // has no last byte to look at: that is an error of the caller's step.
    if (KeyValSize == 0)
        guard::Raise(5, QStringLiteral("AboutDialog"), QStringLiteral("Invalid procedure call or argument"));
    tmpVal.truncate(int(KeyValSize));
    if (tmpVal.endsWith('\0')) tmpVal.chop(1);

    switch (KeyValType) {
        case REG_SZ: KeyVal = QString::fromLocal8Bit(tmpVal); break;
        case REG_DWORD: {
            // "&h" and each byte from the most significant down, each by
            // itself (no leading zero).
            QString text = QStringLiteral("&h");
            for (qsizetype i = tmpVal.size() - 1; i >= 0; --i) text += QString::number(quint8(tmpVal[i]), 16).toUpper();
            KeyVal = text;
            break;
        }
        default: break;  // the caller's text stays as it was
    }
    registry().RegCloseKey(hKey);
    return true;
}

}  // namespace about
