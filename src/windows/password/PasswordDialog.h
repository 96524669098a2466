#pragma once
// The password window "KTVR - Password": the old password, the new one and
// its confirmation. Save checks them and stores the new password; the lock
// screen asks for it from the next lock on. Nothing is kept between openings.
#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace password {

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* owner = nullptr);
    // The boxes are wiped as the window goes: they held passwords.
    ~PasswordDialog() override;

    QFrame* Shape1;
    QLabel* Picture1;
    QLabel* Label1;
    QPushButton* Command1;  // "Close"
    QFrame* Line1;
    QLabel* Label2;
    QLineEdit* Text1;       // Old Password
    QPushButton* Command4;  // "?"
    QLabel* Label3;
    QLineEdit* Text2;  // New Password
    QLabel* Label4;
    QLineEdit* Text3;       // Confirm New
    QPushButton* Command2;  // "Save"
    QPushButton* Command3;  // "Reset"

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

private:
    // Stores the New Password. False, after telling the user why, when it was
    // not stored; the password in the settings file is then the one before.
    bool SavePassword();
};

}  // namespace password
