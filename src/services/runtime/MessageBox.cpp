#include "services/runtime/MessageBox.h"

#include <cstdio>

namespace platform {
namespace {

// Before the windows are installed: nobody to ask, so the box is written out
// and answered as if it was closed without a button.
class UnansweredBoxes final : public MessageBoxService {
public:
    int show(const QString& prompt, int style, const QString& title) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(prompt));
        switch (style & 0x0F) {
            case OkCancel:
            case YesNoCancel:
            case RetryCancel: return AnswerCancel;
            case YesNo: return AnswerNo;
            case AbortRetryIgnore: return AnswerAbort;
            default: return AnswerOk;
        }
    }
};

MessageBoxService* g_boxes = nullptr;
MessageBoxService* g_realBoxes = nullptr;

}  // namespace

MessageBoxService& messageBoxes() {
    static UnansweredBoxes unanswered;
    if (g_boxes) return *g_boxes;
    return g_realBoxes ? *g_realBoxes : unanswered;
}

void setMessageBoxes(MessageBoxService* service) { g_boxes = service; }

void setRealMessageBoxes(MessageBoxService* service) { g_realBoxes = service; }

int MsgBox(const QString& prompt, int style, const QString& title) {
    return messageBoxes().show(prompt, style, title.isEmpty() ? kProgramTitle : title);
}

}  // namespace platform
