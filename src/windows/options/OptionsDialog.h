#pragma once
// The options window "KTVR - Options". It shows the running options (see
// services/settings/Options.h) and changes them as the user clicks, so that
// the sound cue follows an unsaved "Sound Effects" at once. Save writes them
// to the settings file and closes the window; any other way of closing drops
// the unsaved changes. A new window is made at each opening.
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
    QFrame* headerBand;
    QLabel* headerIcon;
    QLabel* headerTitle;
    QPushButton* closeButton;
    QFrame* headerLine;
    QCheckBox* lockAtStartBox;       // "Launch "Locked Screen" on KTVR Startup"
    QCheckBox* startWithSessionBox;  // "Launch KTVR on Windows Startup"
    QCheckBox* soundEffectsBox;      // "Sound Effects"
    QLineEdit* secondsBox;           // seconds to enter the password
    QLabel* secondsLabel;
    QPushButton* saveButton;
    QPushButton* selectAllButton;
    QPushButton* deselectAllButton;

public slots:
    void closeClicked();
    void selectAllClicked();
    void deselectAllClicked();
    void saveClicked();

public:
    // Every way of closing ends here: "Close", Save, the close box and Escape.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows the running options in the controls.
    void showOptions();
    void setAllChecks(bool checked);
    // Once, whichever way the window closes: unsaved changes are dropped.
    void closing();
    bool closed_ = false;
};

}  // namespace options
