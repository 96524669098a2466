#include "windows/options/OptionsDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "windows/common/SoundCue.h"
#include "windows/common/HeaderBand.h"
#include "windows/common/Twips.h"
#include "services/settings/ProgramFolder.h"
#include "services/runtime/MessageBox.h"
#include "services/desktop/StartupList.h"
#include "windows/options/OptionsState.h"
#include "services/settings/Settings.h"

namespace options {

using namespace app;
using namespace ui;

OptionsDialog::OptionsDialog(QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpSmallWindow(this, QStringLiteral("KTVR - Options"), 4650, 2775);
    const HeaderBand header = BuildHeaderBand(this, QStringLiteral("Options"), 4650);
    Shape1 = header.Shape1;
    Picture1 = header.Picture1;
    Label1 = header.Label1;
    Command1 = header.Command1;
    Line1 = header.Line1;

    Check1 = new QCheckBox(QStringLiteral("Launch \"Locked Screen\" on KTVR Startup"), this);
    place(Check1, 120, 630, 4500, 300);
    Check2 = new QCheckBox(QStringLiteral("Launch KTVR on Windows Startup"), this);
    place(Check2, 120, 960, 4500, 300);
    Check3 = new QCheckBox(QStringLiteral("Sound Effects"), this);
    place(Check3, 120, 1290, 4500, 300);
    for (QCheckBox* box : {Check1, Check2, Check3}) {
        paintText(box, Qt::black, kTeal);
        box->setBackgroundRole(QPalette::Window);  // buttons fill with the button colour otherwise
    }
    Text1 = new QLineEdit(QStringLiteral("5"), this);
    place(Text1, 120, 1680, 555, 330);
    Label2 = new QLabel(QStringLiteral("Seconds to enter a password."), this);
    place(Label2, 780, 1710, 3600, 285);
    paintText(Label2, Qt::black, kTeal);
    Command4 = new QPushButton(QStringLiteral("Save"), this);
    place(Command4, 240, 2250, 1290, 375);
    Command2 = new QPushButton(QStringLiteral("Select All"), this);
    place(Command2, 1680, 2250, 1290, 375);
    Command3 = new QPushButton(QStringLiteral("Deselect All"), this);
    place(Command3, 3120, 2250, 1290, 375);

    // Enter presses no button of its own accord; a button is pressed by a
    // click or by Space when it has the focus.
    for (QPushButton* b : {Command1, Command4, Command2, Command3}) b->setAutoDefault(false);
    setTabOrder(Command1, Check1);
    setTabOrder(Check1, Check2);
    setTabOrder(Check2, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command4);
    setTabOrder(Command4, Check3);
    setTabOrder(Check3, Text1);
    Command1->setFocus();
    centreOnScreen(this);

    connect(Command1, &QPushButton::clicked, this, &OptionsDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &OptionsDialog::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &OptionsDialog::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &OptionsDialog::Command4_Click);
}

void OptionsDialog::Form_Load() {
    using namespace settings;
    const QString chk1 = ReadSetting(Xchk1);
    const QString chk2 = ReadSetting(Xchk2);
    const QString chk3 = ReadSetting(Xchk3);
    Check1->setChecked(IsSet(chk1));
    Check2->setChecked(IsSet(chk2));
    Check3->setChecked(IsSet(chk3));
    Text1->setText(ReadSetting(Xtimepass));
    // The options are in place before the start-up list is looked for: other
    // handlers can run while that search yields to the event loop.
    platform::startupList().locate();
}

void OptionsDialog::Command1_Click() { close(); }

void OptionsDialog::Command2_Click() {
    SoundCue();
    Check1->setChecked(true);
    Check2->setChecked(true);
    Check3->setChecked(true);
}

void OptionsDialog::Command3_Click() {
    SoundCue();
    Check1->setChecked(false);
    Check2->setChecked(false);
    Check3->setChecked(false);
}

void OptionsDialog::Command4_Click() {
    using namespace settings;
    bool written = true;
    // 1. Lock at start-up.
    written &= WriteSetting(Xchk1, FlagText(Check1->isChecked())) != 0;
    // 2. Start with the session: the flag and the start-up list, the flag
    // written first when the program goes in and last when it comes out. A
    // change of the list that did not happen is told, and the flag then says
    // what the list holds.
    const QString program = platform::programFilePath();
    if (Check2->isChecked()) {
        written &= WriteSetting(Xchk2, kTrue) != 0;
        if (!platform::startupList().add(program)) {
            WriteSetting(Xchk2, kFalse);
            platform::Alert(QStringLiteral("KTVR could not add itself to the programs that start when you log in."));
        }
    } else {
        const bool removed = platform::startupList().remove(program);
        written &= WriteSetting(Xchk2, removed ? kFalse : kTrue) != 0;
        if (!removed)
            platform::Alert(
                QStringLiteral("KTVR could not remove itself from the programs that start when you log in."));
    }
    // 3. Sound effects.
    written &= WriteSetting(Xchk3, FlagText(Check3->isChecked())) != 0;
    // 4. The seconds, as typed; a line break pasted into the box is no part
    // of a number and the settings file cannot hold one.
    written &= WriteSetting(Xtimepass, QString(Text1->text()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))) != 0;
    if (!written) platform::Alert(QStringLiteral("KTVR could not save the options to its settings file."));
    // 5. Close.
    close();
    // 6. The options state again, read from what was just written.
    OptionsWindow();
    emit statusText(QStringLiteral("Idle..."));
}

void OptionsDialog::Form_Unload() { emit statusText(QStringLiteral("Idle...")); }

void OptionsDialog::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    options::OptionsWindowClosing(this);
    Form_Unload();
}

void OptionsDialog::done(int result) {
    Unload();
    QDialog::done(result);
}

void OptionsDialog::closeEvent(QCloseEvent* event) {
    Unload();
    QDialog::closeEvent(event);
}

}  // namespace options
