#pragma once
// The options window "KTVR - Options". Its controls are the running options
// state: the main window's start-up sets them, every sound cue reads Check3.
// It is created hidden on the first use of the state and lives until it is
// closed; Save closes it and creates it again at once, hidden.
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace options {

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* owner = nullptr);

signals:
    // The main window's status line should read `text`.
    void statusText(const QString& text);

public:
    QFrame* Shape1;
    QLabel* Picture1;
    QLabel* Label1;
    QPushButton* Command1;  // "Close"
    QFrame* Line1;
    QCheckBox* Check1;  // lock at start-up
    QCheckBox* Check2;  // start with the session
    QCheckBox* Check3;  // sound effects
    QLineEdit* Text1;   // seconds to enter the password
    QLabel* Label2;
    QPushButton* Command4;  // "Save"
    QPushButton* Command2;  // "Select All"
    QPushButton* Command3;  // "Deselect All"

public slots:
    void Form_Load();
    void Form_Unload();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

public:
    // Every way of closing ends here: "Close", Save, the close box and Escape.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Unload();
    bool unloaded_ = false;
};

}  // namespace options
