#include "windows/reports/ReportsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>

#include <cerrno>
#include <cstring>

#include "windows/common/HeaderBand.h"
#include "services/desktop/OpenDocument.h"
#include "windows/common/SoundCue.h"
#include "windows/common/Twips.h"
#include "services/guard/Steps.h"
#include "services/settings/AnsiCodePage.h"
#include "services/runtime/MessageBox.h"
#include "services/settings/ProgramFolder.h"
#include "services/settings/ReportFile.h"
#include "services/settings/Settings.h"

namespace reports {

using namespace app;
using namespace ui;
using guard::Step;

ReportsDialog::ReportsDialog(QWidget* owner) : QDialog(owner) {
    SetUpSmallWindow(this, QStringLiteral("KTVR - Reports"), 4650, 3105);
    const HeaderBand header = BuildHeaderBand(this, QStringLiteral("KTVR Reports"), 4650);
    Shape1 = header.Shape1;
    Picture1 = header.Picture1;
    Label1 = header.Label1;
    Command1 = header.Command1;
    Command1->setToolTip(QString());
    Line1 = header.Line1;

    auto caption = [this](const char* text, int top) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        place(label, 120, top, 720, 285);
        label->setFont(tahoma(9.75, true));
        paintText(label, kNavy, kTeal);
        return label;
    };
    auto onTeal = [](QWidget* w) { paintText(w, Qt::black, kTeal); };

    Label2 = caption("Style:", 660);
    Check1 = new QCheckBox(QStringLiteral("Text"), this);
    place(Check1, 960, 645, 1080, 315);
    Check1->setChecked(true);
    Check2 = new QCheckBox(QStringLiteral("Word"), this);
    place(Check2, 2160, 645, 1080, 315);
    Label3 = caption("Name:", 1080);
    Text1 = new QLineEdit(QStringLiteral("report"), this);
    place(Text1, 960, 1050, 3570, 330);
    paintText(Text1, Qt::black, kLightGrey);
    Line2 = new QFrame(this);
    place(Line2, 0, 1500, 4650, 30);
    paintBackground(Line2, kNavy);

    // One group: at most one kind, none when the window opens.
    auto* kinds = new QButtonGroup(this);
    auto kind = [this, kinds, onTeal](const char* text, int top) {
        auto* option = new QRadioButton(QString::fromLatin1(text), this);
        place(option, 120, top, 4410, 300);
        onTeal(option);
        kinds->addButton(option);
        return option;
    };
    Option1 = kind("Program Errors", 1590);
    Option2 = kind("Power Loss Report", 1890);
    Option3 = kind("Lock Stats", 2190);
    for (QCheckBox* c : {Check1, Check2}) onTeal(c);
    Line3 = new QFrame(this);
    place(Line3, 0, 2550, 4650, 30);
    paintBackground(Line3, kNavy);
    Command2 = new QPushButton(QStringLiteral("Generate Report"), this);
    place(Command2, 120, 2655, 4410, 345);

    connect(Check1, &QCheckBox::clicked, this, &ReportsDialog::Check1_Click);
    connect(Check2, &QCheckBox::clicked, this, &ReportsDialog::Check2_Click);
    connect(Command1, &QPushButton::clicked, this, &ReportsDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ReportsDialog::Command2_Click);
    centreOnScreen(this);
}

void ReportsDialog::Check1_Click() {
    if (Check1->isChecked()) Step([this] { Check2->setChecked(false); });
}

void ReportsDialog::Check2_Click() {
    if (Check2->isChecked()) Step([this] { Check1->setChecked(false); });
}

void ReportsDialog::Command1_Click() {
    Step([] { SoundCue(); });
    Step([this] { close(); });
}

bool ReportsDialog::TruthValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    bool isNumber = false;
    const double number = t.toDouble(&isNumber);
    if (isNumber) return number != 0;
    return true;
}

QStringList ReportsDialog::ReportLines() const {
    using namespace settings;
    const QStringList head = {QStringLiteral("Kestrovane System Lock"), QStringLiteral("Program Report"), QString()};
    if (Option1->isChecked()) return head + QStringList{QStringLiteral("No Recorded Errors")};
    if (Option2->isChecked()) {
        const QString flag = ReadSetting(name1);
        const QString date = ReadSetting(Xdate);
        return head + QStringList{TruthValue(flag) ? QStringLiteral("The last recorded power loss occurred on ") + date
                                                   : QStringLiteral("No power loss has been recorded.")};
    }
    if (Option3->isChecked())
        return head + QStringList{QStringLiteral("The system has been locked ") + ReadSetting(Xtimes) +
                                  QStringLiteral(" times.")};
    return {};
}

void ReportsDialog::Command2_Click() {
    Step([] { SoundCue(); });
    QString extension = QStringLiteral(".doc");
    Step([&] {
        if (Check1->isChecked()) extension = QStringLiteral(".txt");
    });
    // The name is the file's own: one that names a folder or climbs out of
    // the folder reports go to writes nothing and opens nothing; so does one
    // the file system takes for no file's name (too long, not valid there).
    const QString invalidName =
        QStringLiteral("A report name cannot contain \"/\" or be \".\" or \"..\". Please choose another name.");
    const QString name = Text1->text();
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QStringLiteral(".") ||
        name == QStringLiteral("..")) {
        platform::Alert(invalidName);
        return;
    }
    const QString fileName = name + extension;
    // No report takes the place of a file the program needs.
    if (IsProgramsOwnFile(QFile::encodeName(fileName).toStdString())) {
        platform::Alert(QStringLiteral("\"%1\" is one of KTVR's own files. Please choose another name.").arg(fileName));
        return;
    }
    // The whole report, or nothing: written beside the old file and put in
    // its place at the end, never through a link. Lines end in CR LF, in the
    // settings file's code page. Only a report that was written is opened.
    ReportWrite written = ReportWrite::Failed;
    int error = 0;
    Step([&] {
        QByteArray bytes;
        for (const QString& line : ReportLines()) bytes += platform::toAnsi(line) + "\r\n";
        written = WriteReportFile(QFile::encodeName(platform::userFolder()).toStdString(),
                                  QFile::encodeName(fileName).toStdString(), bytes.toStdString(), &error);
    });
    const QString path = platform::userFile(fileName);
    switch (written) {
        case ReportWrite::Written: Step([&] { OpenDocument(path); }); return;
        case ReportWrite::NameRefused: platform::Alert(invalidName); return;
        case ReportWrite::NotAFile:
            platform::Alert(QStringLiteral("\"%1\" is a link or a folder, which a report does not replace. Please "
                                           "choose another name.")
                                .arg(fileName));
            return;
        case ReportWrite::Failed:
            platform::Alert(QStringLiteral("The report %1 could not be written (%2).")
                                .arg(path, QString::fromLocal8Bit(std::strerror(error ? error : EIO))));
            return;
    }
}

}  // namespace reports
