/*
 * Builds the options window in code at a fixed size and fills its controls from the settings. The
 * constructor only lays the controls out with starting values; Form_Load has to run after it to
 * bring in the stored ones. Closing passes through closeEvent, which resets the main window's
 * label before the window goes away.
 */
#include "options/Form4.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/Form1.h"
#include "app/Twips.h"
#include "settings/Settings.h"

namespace options {

using namespace app;

Form4::Form4(QWidget* owner) : QDialog(owner) {
    // Closing deletes the window and the unsaved state of its boxes with it, so a pointer kept
    // elsewhere has to notice the deletion, as the QPointer in the options state does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("KTVR - Options"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(4650), px(2775));
    setFont(tahoma(9.75));
    paintBackground(this, kTeal);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/ktvr32.xpm")));

    // Later children are stacked above earlier ones, so the band is made first and the picture,
    // title and Close button appear on top of it.
    Shape1 = new QFrame(this);
    place(Shape1, 0, 0, 4650, 495);
    paintBackground(Shape1, kLightGrey);
    Picture1 = new QLabel(this);
    place(Picture1, 0, 0, 495, 495);
    Picture1->setPixmap(QPixmap(QStringLiteral(":/pictures/ktvr32.xpm")));
    paintBackground(Picture1, kLightGrey);
    Label1 = new QLabel(QStringLiteral("Options"), this);
    place(Label1, 600, 90, 2400, 375);
    Label1->setFont(tahoma(14.25, true));
    paintText(Label1, kNavy, kLightGrey);
    Command1 = new QPushButton(QStringLiteral("Close"), this);
    place(Command1, 3480, 75, 1095, 345);
    Command1->setToolTip(QStringLiteral("Closes this screen."));
    Line1 = new QFrame(this);
    // The line spans 480 to 510 and so covers the band's lower edge at 495.
    place(Line1, 0, 480, 4650, 30);
    paintBackground(Line1, kNavy);

    Check1 = new QCheckBox(QStringLiteral("Launch \"Locked Screen\" on KTVR Startup"), this);
    place(Check1, 240, 630, 4200, 300);
    Check2 = new QCheckBox(QStringLiteral("Launch KTVR on Windows Startup"), this);
    place(Check2, 240, 960, 4200, 300);
    Check3 = new QCheckBox(QStringLiteral("Sound Effects"), this);
    place(Check3, 240, 1290, 4200, 300);
    for (QCheckBox* box : {Check1, Check2, Check3}) paintText(box, Qt::black, kTeal);
    // This text stands only until Form_Load puts the stored setting in its place.
    Text1 = new QLineEdit(QStringLiteral("5"), this);
    place(Text1, 240, 1680, 555, 330);
    Label2 = new QLabel(QStringLiteral("Seconds to enter a password."), this);
    place(Label2, 900, 1710, 3500, 285);
    paintText(Label2, Qt::black, kTeal);
    Command4 = new QPushButton(QStringLiteral("Save"), this);
    place(Command4, 240, 2250, 1290, 375);
    Command2 = new QPushButton(QStringLiteral("Select All"), this);
    place(Command2, 1680, 2250, 1290, 375);
    Command3 = new QPushButton(QStringLiteral("Deselect All"), this);
    place(Command3, 3120, 2250, 1290, 375);

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
}

// Overwrites whatever the controls show, so calling it on a window in use would drop unsaved
// changes. OptionsWindow() calls it once, right after construction.
void Form4::Form_Load() {
    using namespace settings;
    const QString chk1 = ReadSetting(Xchk1);
    const QString chk2 = ReadSetting(Xchk2);
    const QString chk3 = ReadSetting(Xchk3);
    Check1->setChecked(IsSet(chk1));
    Check2->setChecked(IsSet(chk2));
    Check3->setChecked(IsSet(chk3));
    Text1->setText(ReadSetting(Xtimepass));
}

// Uses close() so that this button and the title bar's close button both end in closeEvent.
void Form4::Command1_Click() { close(); }

void Form4::Form_Unload() {
    // Does nothing when there is no main window to report to.
    if (Form1* main = Form1::instance()) main->Label3->setText(QStringLiteral("Idle..."));
}

void Form4::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

}  // namespace options
