#include "platform/LockDesktop.h"

#include "platform/X11LockCore.h"

namespace platform {
namespace {

// Where no display server's lock core applies, the lock screen stands alone.
class WindowOnlyDesktop final : public LockDesktop {
public:
    bool hideDesktop(QWidget*) override { return engaged_ = true; }
    void showDesktop() override { engaged_ = false; }
    bool engaged() const override { return engaged_; }
    void setScreenSaverRunning(bool) override {}

private:
    bool engaged_ = false;
};

LockDesktop* g_desktop = nullptr;

}  // namespace

LockDesktop& lockDesktop() {
    if (g_desktop) return *g_desktop;
    // On X11 the lock core; elsewhere (the off-screen platform) the window alone.
    static LockDesktop* real = [] () -> LockDesktop* {
        if (LockDesktop* x11 = X11LockCore::create()) return x11;
        return new WindowOnlyDesktop;
    }();
    return *real;
}

void setLockDesktop(LockDesktop* desktop) { g_desktop = desktop; }

}  // namespace platform
