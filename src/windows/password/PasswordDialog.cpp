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
    Shape1 = header.Shape1;
    Picture1 = header.Picture1;
    Label1 = header.Label1;
    Command1 = header.Command1;
    Line1 = header.Line1;

    auto* stars = new StarPasswordStyle;
    stars->setParent(this);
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
    row(Label2, "Old Password:", Text1, 780);
    row(Label3, "New Password:", Text2, 1230);
    row(Label4, "Confirm New:", Text3, 1680);
    Command4 = new QPushButton(QStringLiteral("?"), this);
    place(Command4, 4110, 780, 375, 345);
    Command4->setFont(tahoma(9.75, true));

    Command2 = new QPushButton(QStringLiteral("Save"), this);
    place(Command2, 1860, 2250, 1035, 375);
    Command3 = new QPushButton(QStringLiteral("Reset"), this);
    place(Command3, 2985, 2250, 1035, 375);

    // Enter presses no button of its own accord; a button is pressed by a
    // click or by Space when it has the focus.
    for (QPushButton* b : {Command1, Command2, Command3, Command4}) b->setAutoDefault(false);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command1);
    setTabOrder(Command1, Command4);
    Text1->setFocus();
    centreOnScreen(this);

    connect(Command1, &QPushButton::clicked, this, &PasswordDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &PasswordDialog::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &PasswordDialog::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &PasswordDialog::Command4_Click);
}

namespace {
void WipeBox(QLineEdit* box) {
    QString text = box->text();
    settings::WipeText(text);
    box->clear();
}
}  // namespace

PasswordDialog::~PasswordDialog() {
    for (QLineEdit* box : {Text1, Text2, Text3}) WipeBox(box);
}

void PasswordDialog::Command1_Click() {
    SoundCue();
    close();
}

void PasswordDialog::Command2_Click() {
    using settings::StoredPassword;
    // 1. The current password. One that is damaged or missing counts as the
    // empty password (after what is wrong with it has been shown), so that
    // the password can be set again.
    const StoredPassword current = StoredPassword::read(true);
    // 2.
    SoundCue();
    // 3. The old password.
    const QString old = Text1->text();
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
    if (Text2->text().isEmpty() || Text2->text() != Text3->text()) {
        platform::Alert(kNoMatch);
        return;
    }
    // 7.
    if (!SavePassword()) return;
    // 8.
    close();
}

bool PasswordDialog::SavePassword() {
    using settings::StoreResult;
    switch (settings::StorePassword(Text2->text())) {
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
    return false;
}

void PasswordDialog::Command3_Click() {
    SoundCue();
    for (QLineEdit* box : {Text1, Text2, Text3}) WipeBox(box);
}

void PasswordDialog::Command4_Click() {
    platform::Alert(
        QStringLiteral("If you have just installed KTVR, enter '" KTVR_INITIAL_PASSWORD "' as the old password."));
}

}  // namespace password
