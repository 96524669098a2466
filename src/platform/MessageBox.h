#pragma once
// Every message box of the program goes through MsgBox, so that one place
// decides how a box looks and tests can answer boxes from a script.
#include <QString>

namespace platform {

// Buttons, icons and answers, with the values the program's texts use.
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,  // the warning icon
    vbInformation = 64,
};
enum MsgAnswer : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// A box with no title of its own shows the program's name.
inline const QString kProgramTitle = QStringLiteral("ktvr");
inline const QString kAlertTitle = QStringLiteral("KTVR Alert");

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows the box modally and returns the answer.
    virtual int show(const QString& prompt, int style, const QString& title) = 0;
};

MessageBoxService& messageBoxes();
void setMessageBoxes(MessageBoxService* service);  // nullptr restores real boxes

int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// The program's own warning: "KTVR Alert", the warning icon, an OK button.
inline void Alert(const QString& prompt) { MsgBox(prompt, vbExclamation, kAlertTitle); }

}  // namespace platform
