#pragma once
// The update window: compares the installed version with the one the maker's
// web site publishes, and offers the published download when that one is
// higher.
#include <QDialog>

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

    QPushButton* closeButton;
    QLabel* installedCaption;  // "Currently Installed Version:"
    QLabel* installedVersion;
    QLabel* availableCaption;  // "Currently Availabe Version:"
    QLabel* availableVersion;  // as the web site gives it
    QLabel* resultMessage;
    QProgressBar* progressBar;
    QPushButton* checkButton;
    QPushButton* downloadButton;  // shown once a higher version is found

    // The download location this window's last check fetched; empty before
    // one did.
    QString downloadLocation() const { return downloadLocation_; }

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
    void closeClicked();
    // After the notice: fetches the download location and starts the check.
    void checkClicked();
    // Opens the download location, if it is a web address.
    void downloadClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Fetches the published version and compares it with the installed one.
    void runCheck();
    void hideBarWhenIdle();
    // The body of the file at `address`, without the blanks and line ends
    // around it; a failed fetch raises a run-time error.
    QString fetchText(const QString& address);
    platform::Timer* checkTimer_;  // the check, a second after each Check
    platform::Timer* barTimer_;    // hides the progress bar while no check runs
    QString downloadLocation_;
    bool fetching_ = false;
};

}  // namespace update
