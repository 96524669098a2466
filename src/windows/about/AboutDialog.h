#pragma once
// The About box: the product's name, edition, version and build, a link to the
// maker's web site, the legal notice, and a button that starts the desktop's
// system information program.
#include <QDialog>

class QLabel;
class QPushButton;

namespace about {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* owner = nullptr);

signals:
    // The main window's status line should read `text`.
    void statusText(const QString& text);

public:
    QLabel* title;
    QLabel* edition;  // "Standard Edition"
    QLabel* versionCaption;
    QLabel* version;
    QLabel* build;
    QLabel* webSiteLink;
    QLabel* legalNotice;
    QPushButton* okButton;
    QPushButton* systemInfoButton;

    // Finds and starts the system information program, or says that it is
    // unavailable.
    void startSystemInformation();

public slots:
    void okClicked();
    void systemInfoClicked();
    // Asks first, then opens the web site.
    void webSiteLinkClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace about
