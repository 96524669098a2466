/*
 * Turns a name, a style and a report kind picked in a small window into a text file, then hands
 * that file to the desktop. The constructor builds the controls and connects their clicks to the
 * slots; the checked boxes, the chosen kind and the typed name are the only state, read afresh at
 * each press of Generate. generateClicked settles the extension and checks the name before
 * anything is written, takes the text from ReportLines, and lets the outcome of WriteReportFile
 * decide between opening the file and an alert. A result needed after a Step is declared before
 * it, with a starting value that holds if the step never assigns one.
 */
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
    closeButton = header.closeButton;
    closeButton->setToolTip(QString());

    // Both captions share one column: starting at 120 and 720 wide they end at 840, which leaves
    // 120 before the boxes at 960.
    auto caption = [this](const char* text, int top) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        place(label, 120, top, 720, 285);
        label->setFont(tahoma(9.75, true));
        paintText(label, kNavy, kTeal);
        return label;
    };
    auto onTeal = [](QWidget* w) { paintText(w, Qt::black, kTeal); };

    caption("Style:", 660);
    textStyle = new QCheckBox(QStringLiteral("Text"), this);
    place(textStyle, 960, 645, 1080, 315);
    textStyle->setChecked(true);
    wordStyle = new QCheckBox(QStringLiteral("Word"), this);
    place(wordStyle, 2160, 645, 1080, 315);
    caption("Name:", 1080);
    nameEdit = new QLineEdit(QStringLiteral("report"), this);
    place(nameEdit, 960, 1050, 3570, 330);
    paintText(nameEdit, Qt::black, kLightGrey);
    auto* nameRule = new QFrame(this);
    place(nameRule, 0, 1500, 4650, 30);
    paintBackground(nameRule, kNavy);

    // One group: at most one kind, none when the window opens.
    auto* kinds = new QButtonGroup(this);
    // The three rows stand 300 apart, each 300 high, so the last one, at 2190, ends at 2490, just
    // above the rule at 2550. A row added below it means moving the rule, the button and the
    // window's height too.
    auto kind = [this, kinds, onTeal](const char* text, int top) {
        auto* option = new QRadioButton(QString::fromLatin1(text), this);
        place(option, 120, top, 4410, 300);
        onTeal(option);
        kinds->addButton(option);
        return option;
    };
    programErrorsKind = kind("Program Errors", 1590);
    powerLossKind = kind("Power Loss Report", 1890);
    lockStatsKind = kind("Lock Stats", 2190);
    for (QCheckBox* c : {textStyle, wordStyle}) onTeal(c);
    auto* kindsRule = new QFrame(this);
    place(kindsRule, 0, 2550, 4650, 30);
    paintBackground(kindsRule, kNavy);
    generateButton = new QPushButton(QStringLiteral("Generate Report"), this);
    place(generateButton, 120, 2655, 4410, 345);

    // setChecked does not emit clicked, so a slot that clears the other box does not set off that
    // box's slot in turn.
    connect(textStyle, &QCheckBox::clicked, this, &ReportsDialog::textStyleClicked);
    connect(wordStyle, &QCheckBox::clicked, this, &ReportsDialog::wordStyleClicked);
    connect(closeButton, &QPushButton::clicked, this, &ReportsDialog::closeClicked);
    connect(generateButton, &QPushButton::clicked, this, &ReportsDialog::generateClicked);
    centreOnScreen(this);
}

// The box has already changed when clicked arrives, so isChecked gives the new state: ticking Text
// clears Word, unticking Text leaves Word alone.
void ReportsDialog::textStyleClicked() {
    if (textStyle->isChecked()) Step([this] { wordStyle->setChecked(false); });
}

// Clearing Text is what makes the report a ".doc", since generateClicked looks at the Text box
// alone.
void ReportsDialog::wordStyleClicked() {
    if (wordStyle->isChecked()) Step([this] { textStyle->setChecked(false); });
}

void ReportsDialog::closeClicked() {
    Step([] { SoundCue(); });
    Step([this] { close(); });
}

// The words are tried before the number, after blanks around the text are dropped: " false " and
// "0.0" give false, "-1" gives true, and an empty text, being neither word nor number, gives true.
bool ReportsDialog::TruthValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    bool isNumber = false;
    const double number = t.toDouble(&isNumber);
    if (isNumber) return number != 0;
    return true;
}

// Settings are read at the moment of the call, so the report shows their present values. With no
// kind selected the list is empty and generateClicked passes on no bytes at all.
QStringList ReportsDialog::ReportLines() const {
    using namespace settings;
    const QStringList head = {QStringLiteral("Kestrovane System Lock"), QStringLiteral("Program Report"), QString()};
    if (programErrorsKind->isChecked()) return head + QStringList{QStringLiteral("No Recorded Errors")};
    if (powerLossKind->isChecked()) {
        // The flag alone picks the sentence; the date is added as the text it is, with no check of
        // its form.
        const QString flag = ReadSetting(name1);
        const QString date = ReadSetting(Xdate);
        return head + QStringList{TruthValue(flag) ? QStringLiteral("The last recorded power loss occurred on ") + date
                                                   : QStringLiteral("No power loss has been recorded.")};
    }
    if (lockStatsKind->isChecked())
        return head + QStringList{QStringLiteral("The system has been locked ") + ReadSetting(Xtimes) +
                                  QStringLiteral(" times.")};
    return {};
}

void ReportsDialog::generateClicked() {
    Step([] { SoundCue(); });
    // Word ticked and neither box ticked end alike, so ".doc" is the start and only Text changes
    // it. The style affects the name alone: the bytes are the same plain lines either way.
    QString extension = QStringLiteral(".doc");
    Step([&] {
        if (textStyle->isChecked()) extension = QStringLiteral(".txt");
    });
    // The name is the file's own: one that names a folder or climbs out of
    // the folder reports go to writes nothing and opens nothing; so does one
    // the file system takes for no file's name (too long, not valid there).
    const QString invalidName =
        QStringLiteral("A report name cannot contain \"/\" or be \".\" or \"..\". Please choose another name.");
    // The name is used as typed, without trimming, and the extension is always added: "report"
    // becomes "report.txt", and "report.txt" becomes "report.txt.txt".
    const QString name = nameEdit->text();
    // A zero character would end the name early wherever it is used as a C string, and the
    // extension behind it would be lost.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QStringLiteral(".") ||
        name == QStringLiteral("..")) {
        platform::Alert(invalidName);
        return;
    }
    // The check against the program's own files needs the extension in place, because it is the
    // finished name that would be replaced.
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
        // The last line gets its CR LF too. The third line of the heading is empty, so two line
        // ends in a row set the heading apart from the result.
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
            // An error still at 0 would make strerror describe no failure, so EIO stands in for it
            // in the message.
            platform::Alert(QStringLiteral("The report %1 could not be written (%2).")
                                .arg(path, QString::fromLocal8Bit(std::strerror(error ? error : EIO))));
            return;
    }
}

}  // namespace reports
