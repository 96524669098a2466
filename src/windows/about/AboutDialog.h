#pragma once
// The About box: the product's name, edition, version and build, a link to the
// maker's web site, the legal notice, and a button that starts the desktop's
// system information program. Its version label is the one place that holds
// the installed version; the update window reads it from there.
#include <QDialog>

#include "services/desktop/Registry.h"

class QFrame;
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
    QFrame* Shape1;
    QLabel* Label2;  // header title
    QFrame* Line2;
    QLabel* Picture1;
    QLabel* Label4;  // "Standard Edition"
    QLabel* Label6;  // "Version"
    QLabel* Label3;  // the installed version
    QLabel* Label5;  // the build
    QLabel* Label1;  // the link
    QFrame* Line1;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

    // Finds and starts the system information program, or says that it is
    // unavailable.
    void StartSysInfo();
    // Reads the value `SubKeyRef` of key `KeyName` under `KeyRoot` as text
    // into `KeyVal`. False, with `KeyVal` emptied, when it cannot be read.
    static bool GetKeyValue(platform::HKEY KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);

public slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void Label1_Click();
    void Form_Unload();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace about
