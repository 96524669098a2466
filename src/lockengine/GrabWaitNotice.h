#pragma once
// A plain window shown while the lock waits for the keyboard or the pointer,
// which another client holds: nothing is locked yet, so nothing of the lock
// screen's look shows, only what is waited for. Keys still go to that client
// meanwhile, and the window takes neither keys nor the focus.
#include <memory>

class QLabel;

namespace platform {

// The words for what is still waited for: the keyboard while it is missing,
// else the pointer.
const char* GrabWaitText(bool keyboardHeld, bool pointerHeld);

class GrabWaitNotice {
public:
    GrabWaitNotice();
    ~GrabWaitNotice();
    GrabWaitNotice(const GrabWaitNotice&) = delete;
    GrabWaitNotice& operator=(const GrabWaitNotice&) = delete;
    // Shows the window with `text`, centred on the monitor with the pointer,
    // or changes its text when it shows already.
    void show(const char* text);

private:
    std::unique_ptr<QLabel> window_;
};

}  // namespace platform
