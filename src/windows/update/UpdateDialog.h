#pragma once
// The update window: compares the installed version with the one the maker's
// web site publishes, and offers the published download when that one is
// higher.
#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace platform {
class Timer;
}

namespace update {

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(QWidget* owner = nullptr);

    QFrame* Shape1;
    QLabel* Picture1;
    QLabel* Label1;         // header title
    QPushButton* Command1;  // "Close"
    QFrame* Line1;
    QLabel* Label7;  // hidden: the download location
    QLabel* Label2;  // "Currently Installed Version:"
    QLabel* Label3;  // the installed version
    QLabel* Label4;  // "Currently Availabe Version:"
    QLabel* Label5;  // the available version
    QLabel* Label6;  // the result message
    QProgressBar* ProgressBar1;
    QPushButton* Command2;    // "Check"
    QPushButton* Command3;    // "Download Update"
    platform::Timer* Timer1;  // the check, once per Check
    platform::Timer* Timer2;  // hides the progress bar when idle

    // The update files on the maker's web site.
    static QString UpdateFileAddress();
    static QString LocationFileAddress();
    // The number a version text stands for: its leading decimal number, with
    // blanks, tabs and line ends ignored wherever they stand; 0 when it does
    // not begin with one.
    static double VersionValue(const QString& text);
    // Whether `location` (blanks and line ends around it aside) is a web
    // address, the only kind of download location that is opened.
    static bool IsWebAddress(const QString& location);

public slots:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Timer1_Timer();
    void Timer2_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The body of the file at `address`; a failed fetch raises a run-time
    // error.
    QString OpenURL(const QString& address);
    bool fetching_ = false;
};

}  // namespace update
