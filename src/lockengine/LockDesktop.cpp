#include "lockengine/LockDesktop.h"

#include "lockengine/X11LockCore.h"

namespace platform {
namespace {

// A desktop the program has no lock core for (a Wayland session, no
// display): a lock screen alone would be a window one can switch away from,
// so nothing is ever called locked.
class UnsupportedDesktop final : public LockDesktop {
public:
    bool hideDesktop(QWidget*) override { return false; }
    void showDesktop() override {}
    bool engaged() const override { return false; }
    void setScreenSaverRunning(bool) override {}
    bool supported() const override { return false; }
    FailureReason lastFailure() const override { return FailureReason::NotTaken; }
};

LockDesktop* g_desktop = nullptr;

}  // namespace

LockDesktop& lockDesktop() {
    if (g_desktop) return *g_desktop;
    static LockDesktop* real = []() -> LockDesktop* {
        if (LockDesktop* x11 = X11LockCore::create()) return x11;
        return new UnsupportedDesktop;
    }();
    return *real;
}

void setLockDesktop(LockDesktop* desktop) { g_desktop = desktop; }

}  // namespace platform
