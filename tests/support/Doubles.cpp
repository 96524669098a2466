#include "Doubles.h"

namespace testing_support {

int ScriptedMessageBoxes::show(const QString& prompt, int style, const QString& title) {
    shown.append({prompt, style, title});
    if (answers.isEmpty()) {
        switch (style & 0x0F) {
            case platform::vbAbortRetryIgnore: return platform::vbAbort;
            case platform::vbYesNoCancel:
            case platform::vbYesNo: return platform::vbYes;
            case platform::vbRetryCancel: return platform::vbRetry;
            default: return platform::vbOK;
        }
    }
    Answer next = answers.takeFirst();
    return next(shown.last());
}

QStringList ScriptedMessageBoxes::prompts() const {
    QStringList out;
    for (const ShownBox& b : shown) out.append(b.prompt);
    return out;
}

}  // namespace testing_support
