#pragma once
// Every message box of the program goes through MsgBox, so that one place
// decides how a box looks and tests can answer boxes from a script. Any layer
// may ask for a box; the windows layer supplies the boxes themselves
// (windows/common/MessageBoxWindow.h), and the program installs them at start.
#include <QString>

namespace platform {

// Buttons, icons and answers, with the values the program's texts use.
enum MsgStyle : int {
    OkOnly = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    IconCritical = 16,
    IconQuestion = 32,
    IconWarning = 48,  // the warning icon
    IconInformation = 64,
};
enum MsgAnswer : int {
    AnswerOk = 1,
    AnswerCancel = 2,
    AnswerAbort = 3,
    AnswerRetry = 4,
    AnswerIgnore = 5,
    AnswerYes = 6,
    AnswerNo = 7
};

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
void setMessageBoxes(MessageBoxService* service);  // nullptr restores the real boxes
// The real boxes, installed once at start. Until then a box is written to
// standard error and answered as if closed (tools without windows).
void setRealMessageBoxes(MessageBoxService* service);

int MsgBox(const QString& prompt, int style = OkOnly, const QString& title = QString());

// The program's own warning: "KTVR Alert", the warning icon, an OK button.
inline void Alert(const QString& prompt) { MsgBox(prompt, IconWarning, kAlertTitle); }

}  // namespace platform
