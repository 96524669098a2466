#include "windows/options/OptionsDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "windows/common/SoundCue.h"
#include "windows/common/HeaderBand.h"
#include "windows/common/Twips.h"
#include "services/settings/Options.h"
#include "services/settings/ProgramFolder.h"
#include "services/runtime/MessageBox.h"
#include "services/desktop/StartupList.h"
#include "services/settings/Settings.h"

namespace options {

using namespace app;
using namespace ui;

OptionsDialog::OptionsDialog(QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpSmallWindow(this, QStringLiteral("KTVR - Options"), 4650, 2775);
    const HeaderBand header = BuildHeaderBand(this, QStringLiteral("Options"), 4650);
    headerBand = header.background;
    headerIcon = header.icon;
    headerTitle = header.title;
    closeButton = header.closeButton;
    headerLine = header.rule;

    lockAtStartBox = new QCheckBox(QStringLiteral("Launch \"Locked Screen\" on KTVR Startup"), this);
    place(lockAtStartBox, 120, 630, 4500, 300);
    startWithSessionBox = new QCheckBox(QStringLiteral("Launch KTVR on Windows Startup"), this);
    place(startWithSessionBox, 120, 960, 4500, 300);
    soundEffectsBox = new QCheckBox(QStringLiteral("Sound Effects"), this);
    place(soundEffectsBox, 120, 1290, 4500, 300);
    for (QCheckBox* box : {lockAtStartBox, startWithSessionBox, soundEffectsBox}) {
        paintText(box, Qt::black, kTeal);
        box->setBackgroundRole(QPalette::Window);  // buttons fill with the button colour otherwise
    }
    secondsBox = new QLineEdit(QStringLiteral("5"), this);
    place(secondsBox, 120, 1680, 555, 330);
    secondsLabel = new QLabel(QStringLiteral("Seconds to enter a password."), this);
    place(secondsLabel, 780, 1710, 3600, 285);
    paintText(secondsLabel, Qt::black, kTeal);
    saveButton = new QPushButton(QStringLiteral("Save"), this);
    place(saveButton, 240, 2250, 1290, 375);
    selectAllButton = new QPushButton(QStringLiteral("Select All"), this);
    place(selectAllButton, 1680, 2250, 1290, 375);
    deselectAllButton = new QPushButton(QStringLiteral("Deselect All"), this);
    place(deselectAllButton, 3120, 2250, 1290, 375);

    // Enter presses no button of its own accord; a button is pressed by a
    // click or by Space when it has the focus.
    for (QPushButton* b : {closeButton, saveButton, selectAllButton, deselectAllButton}) b->setAutoDefault(false);
    setTabOrder(closeButton, lockAtStartBox);
    setTabOrder(lockAtStartBox, startWithSessionBox);
    setTabOrder(startWithSessionBox, selectAllButton);
    setTabOrder(selectAllButton, deselectAllButton);
    setTabOrder(deselectAllButton, saveButton);
    setTabOrder(saveButton, soundEffectsBox);
    setTabOrder(soundEffectsBox, secondsBox);
    closeButton->setFocus();
    centreOnScreen(this);

    connect(closeButton, &QPushButton::clicked, this, &OptionsDialog::closeClicked);
    connect(selectAllButton, &QPushButton::clicked, this, &OptionsDialog::selectAllClicked);
    connect(deselectAllButton, &QPushButton::clicked, this, &OptionsDialog::deselectAllClicked);
    connect(saveButton, &QPushButton::clicked, this, &OptionsDialog::saveClicked);

    showOptions();
    // Each change is the running options' at once; Save writes them.
    connect(lockAtStartBox, &QCheckBox::toggled, this, [](bool on) { settings::options().lockAtStart = on; });
    connect(startWithSessionBox, &QCheckBox::toggled, this, [](bool on) { settings::options().startWithSession = on; });
    connect(soundEffectsBox, &QCheckBox::toggled, this, [](bool on) { settings::options().soundEffects = on; });
    connect(secondsBox, &QLineEdit::textChanged, this,
            [](const QString& text) { settings::options().passwordSeconds = text; });
}

void OptionsDialog::showOptions() {
    const settings::Options& o = settings::options();
    lockAtStartBox->setChecked(o.lockAtStart);
    startWithSessionBox->setChecked(o.startWithSession);
    soundEffectsBox->setChecked(o.soundEffects);
    secondsBox->setText(o.passwordSeconds);
}

void OptionsDialog::closeClicked() { close(); }

void OptionsDialog::setAllChecks(bool checked) {
    // The cue as "Sound Effects" stood before the click.
    SoundCue();
    for (QCheckBox* box : {lockAtStartBox, startWithSessionBox, soundEffectsBox}) box->setChecked(checked);
}

void OptionsDialog::selectAllClicked() { setAllChecks(true); }

void OptionsDialog::deselectAllClicked() { setAllChecks(false); }

void OptionsDialog::saveClicked() {
    using namespace settings;
    bool written = true;
    // 1. Lock at start-up.
    written &= WriteSetting(Xchk1, FlagText(lockAtStartBox->isChecked())) != 0;
    // 2. Start with the session: the flag and the start-up list, the flag
    // written first when the program goes in and last when it comes out. A
    // change of the list that did not happen is told, and the flag then says
    // what the list holds.
    const QString program = platform::programFilePath();
    if (startWithSessionBox->isChecked()) {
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
    written &= WriteSetting(Xchk3, FlagText(soundEffectsBox->isChecked())) != 0;
    // 4. The seconds, as typed; a line break pasted into the box is no part
    // of a number and the settings file cannot hold one.
    written &=
        WriteSetting(Xtimepass, QString(secondsBox->text()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))) != 0;
    if (!written) platform::Alert(QStringLiteral("KTVR could not save the options to its settings file."));
    // 5. Close.
    close();
    // 6. The running options again, read from what was just written.
    settings::options();
    emit statusText(QStringLiteral("Idle..."));
}

void OptionsDialog::closing() {
    if (std::exchange(closed_, true)) return;
    settings::forgetOptions();
    emit statusText(QStringLiteral("Idle..."));
}

void OptionsDialog::done(int result) {
    closing();
    QDialog::done(result);
}

void OptionsDialog::closeEvent(QCloseEvent* event) {
    closing();
    QDialog::closeEvent(event);
}

}  // namespace options
