/*
 * Builds the password window and carries out a change of password. saveClicked() checks the old
 * password against the stored one, asks for confirmation, compares the two new entries and leaves
 * the writing to storeNewPassword(). A step that fails ends the save there, with the window still
 * open and the entries still in their boxes. After a successful store the window emits
 * passwordSaved() and closes. Reset and the destructor both empty the three boxes through
 * WipeBox().
 */
#include "windows/password/PasswordDialog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "windows/common/SoundCue.h"
#include "windows/common/HeaderBand.h"
#include "windows/common/Twips.h"
#include "services/runtime/MessageBox.h"
#include "services/settings/Password.h"
#include "services/settings/Secrets.h"

// The password the settings file holds as installed, named by the "?" help.
#ifndef KTVR_INITIAL_PASSWORD
#define KTVR_INITIAL_PASSWORD "marigold"
#endif

namespace password {
namespace {

using namespace app;
using namespace ui;

// Password boxes show a star for every character typed.
class StarPasswordStyle : public QProxyStyle {
public:
    // A style hint is an int, so the star is returned as its character code, 42. Other hints keep
    // the answer of the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

const QString kNoMatch = QStringLiteral("The new passwords do not match. Please try again.");

}  // namespace

PasswordDialog::PasswordDialog(QWidget* owner) : QDialog(owner) {
    SetUpSmallWindow(this, QStringLiteral("KTVR - Password"), 4650, 2775);
    const HeaderBand header = BuildHeaderBand(this, QStringLiteral("Password"), 4650);
    headerBand = header.background;
    headerIcon = header.icon;
    headerTitle = header.title;
    closeButton = header.closeButton;
    headerLine = header.rule;

    auto* stars = new StarPasswordStyle;
    // QWidget::setStyle() takes no ownership, so the window becomes the parent of the one style
    // its three boxes share.
    stars->setParent(this);
    // The label and box parameters are references to the member pointers, so each call fills in
    // two members. The offset of 30 centres the label on its box: in the first row the box spans
    // 780 to 1125 and the label 810 to 1095, both with their middle at 952.5.
    auto row = [this, stars](QLabel*& label, const char* caption, QLineEdit*& box, int top) {
        label = new QLabel(QString::fromLatin1(caption), this);
        place(label, 0, top + 30, 1800, 285);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFont(tahoma(9.75, true));
        paintText(label, kNavy, kTeal);
        box = new QLineEdit(this);
        place(box, 1860, top, 2160, 345);
        box->setStyle(stars);
        box->setEchoMode(QLineEdit::Password);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, kLightGrey);
        box->setPalette(p);
    };
    row(oldPasswordLabel, "Old Password:", oldPasswordBox, 780);
    row(newPasswordLabel, "New Password:", newPasswordBox, 1230);
    row(confirmLabel, "Confirm New:", confirmBox, 1680);
    helpButton = new QPushButton(QStringLiteral("?"), this);
    place(helpButton, 4110, 780, 375, 345);
    helpButton->setFont(tahoma(9.75, true));

    saveButton = new QPushButton(QStringLiteral("Save"), this);
    place(saveButton, 1860, 2250, 1035, 375);
    resetButton = new QPushButton(QStringLiteral("Reset"), this);
    place(resetButton, 2985, 2250, 1035, 375);

    // Enter presses no button of its own accord; a button is pressed by a
    // click or by Space when it has the focus.
    for (QPushButton* b : {closeButton, saveButton, resetButton, helpButton}) b->setAutoDefault(false);
    // The chain follows the order of filling in, from the old password to Save. The "?" button
    // comes last although it stands beside the first box, so Tab does not stop there between the
    // entries.
    setTabOrder(oldPasswordBox, newPasswordBox);
    setTabOrder(newPasswordBox, confirmBox);
    setTabOrder(confirmBox, saveButton);
    setTabOrder(saveButton, resetButton);
    setTabOrder(resetButton, closeButton);
    setTabOrder(closeButton, helpButton);
    oldPasswordBox->setFocus();
    centreOnScreen(this);

    connect(closeButton, &QPushButton::clicked, this, &PasswordDialog::closeClicked);
    connect(saveButton, &QPushButton::clicked, this, &PasswordDialog::saveClicked);
    connect(resetButton, &QPushButton::clicked, this, &PasswordDialog::resetClicked);
    connect(helpButton, &QPushButton::clicked, this, &PasswordDialog::helpClicked);
}

namespace {
void WipeBox(QLineEdit* box) {
    QString text = box->text();
    settings::WipeText(text);
    box->clear();
}
}  // namespace

// The child widgets are deleted later, by the base class destructor, so the boxes still exist here
// and can be read and cleared.
PasswordDialog::~PasswordDialog() {
    for (QLineEdit* box : {oldPasswordBox, newPasswordBox, confirmBox}) WipeBox(box);
}

void PasswordDialog::closeClicked() {
    SoundCue();
    close();
}

// The confirmation comes before the new entries are compared, so a mismatch is reported only after
// the user has answered Yes. Any other answer ends the save and changes nothing.
void PasswordDialog::saveClicked() {
    using settings::StoredPassword;
    // 1. The current password. One that is damaged or missing counts as the
    // empty password (after what is wrong with it has been shown), so that
    // the password can be set again.
    const StoredPassword current = StoredPassword::read(true);
    // 2.
    SoundCue();
    // 3. The old password.
    const QString old = oldPasswordBox->text();
    // With a damaged record the old password box must be left empty: any text in it is refused,
    // even the password that used to be valid.
    const bool oldMatches = current.isDamaged() ? old.isEmpty() : current.matches(old);
    if (!oldMatches) {
        platform::Alert(QStringLiteral("The password entered as 'Old' is incorrect."));
        return;
    }
    // 4.
    if (platform::MsgBox(QStringLiteral("Are you sure you want to continue?"),
                         platform::YesNoCancel + platform::IconWarning, platform::kAlertTitle) != platform::AnswerYes)
        return;
    // 5, 6. The new password, twice.
    if (newPasswordBox->text().isEmpty() || newPasswordBox->text() != confirmBox->text()) {
        // Two empty boxes end here too: they are equal, but an empty new password is not accepted.
        // The comparison is exact, so a difference in case or a trailing space counts as a
        // mismatch.
        platform::Alert(kNoMatch);
        return;
    }
    // 7.
    if (!storeNewPassword()) return;
    emit passwordSaved();
    // 8.
    close();
}

// Tells the user why a store failed, with one message for each reason, and reduces the result to a
// bool. Only Stored gives true, and the caller announces the change and closes the window on
// nothing else.
bool PasswordDialog::storeNewPassword() {
    using settings::StoreResult;
    switch (settings::StorePassword(newPasswordBox->text())) {
        case StoreResult::Stored: return true;
        case StoreResult::TooLong:
            platform::Alert(QStringLiteral("The new password is too long. Please use no more than %1 characters.")
                                .arg(settings::kMaxPasswordLength));
            return false;
        case StoreResult::BadCharacter:
            platform::Alert(
                QStringLiteral("The new password contains a character that KTVR cannot store. Please try again."));
            return false;
        case StoreResult::WriteFailed:
            platform::Alert(
                QStringLiteral("KTVR could not save the new password, so the old password is still in use. "
                               "Please try again."));
            return false;
    }
    // Reached only by a value outside the cases above, which then counts as not stored. Without a
    // default label, compilers can warn when a new result has no case.
    return false;
}

// Only the entries are emptied; the stored password stays as it is and the window stays open.
void PasswordDialog::resetClicked() {
    SoundCue();
    for (QLineEdit* box : {oldPasswordBox, newPasswordBox, confirmBox}) WipeBox(box);
}

void PasswordDialog::helpClicked() {
    // The macro is joined to its neighbouring literals at compile time, so a build that defines it
    // must give a quoted string literal.
    platform::Alert(
        QStringLiteral("If you have just installed KTVR, enter '" KTVR_INITIAL_PASSWORD "' as the old password."));
}

}  // namespace password
