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

    QFrame* headerBand;
    QLabel* headerIcon;
    QLabel* headerTitle;
    QPushButton* closeButton;
    QFrame* headerLine;
    QLabel* oldPasswordLabel;
    QLineEdit* oldPasswordBox;
    QPushButton* helpButton;  // "?"
    QLabel* newPasswordLabel;
    QLineEdit* newPasswordBox;
    QLabel* confirmLabel;
    QLineEdit* confirmBox;  // "Confirm New"
    QPushButton* saveButton;
    QPushButton* resetButton;

signals:
    // Save stored a new password: the next lock asks for it.
    void passwordSaved();

public slots:
    void closeClicked();
    void saveClicked();
    void resetClicked();
    void helpClicked();

private:
    // Stores the New Password. False, after telling the user why, when it was
    // not stored; the password in the settings file is then the one before.
    bool storeNewPassword();
};

}  // namespace password
