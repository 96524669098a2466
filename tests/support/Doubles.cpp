/*
 * Records each message box and answers it from the test's queue, or with a default chosen by its
 * button set.
 */
#include "Doubles.h"

namespace testing_support {

int ScriptedMessageBoxes::show(const QString& prompt, int style, const QString& title) {
    shown.append({prompt, style, title});
    if (answers.isEmpty()) {
        switch (style & 0x0F) {
            case platform::AbortRetryIgnore: return platform::AnswerAbort;
            case platform::YesNoCancel:
            case platform::YesNo: return platform::AnswerYes;
            case platform::RetryCancel: return platform::AnswerRetry;
            default: return platform::AnswerOk;
        }
    }
    // Taken off the queue before it runs, so a box shown from within it gets the answer after.
    Answer next = answers.takeFirst();
    return next(shown.last());
}

QStringList ScriptedMessageBoxes::prompts() const {
    QStringList out;
    for (const ShownBox& b : shown) out.append(b.prompt);
    return out;
}

}  // namespace testing_support
