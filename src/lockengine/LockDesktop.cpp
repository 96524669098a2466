#include "lockengine/LockDesktop.h"

#include "lockengine/DesktopKind.h"
#include "lockengine/X11LockCore.h"
#include "lockengine/wayland/WaylandLockDesktop.h"

namespace platform {
namespace {

// A desktop the program has no lock core for (no display, or one neither
// X11 nor Wayland): a lock screen alone would be a window one can switch away from,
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

std::string LockDesktop::unsupportedReason() const { return kNoLockableDesktop; }

LockDesktop& lockDesktop() {
    if (g_desktop) return *g_desktop;
    static LockDesktop* real = []() -> LockDesktop* {
        if (LockDesktop* x11 = X11LockCore::create()) return x11;
        if (LockDesktop* wayland = WaylandLockDesktop::create()) return wayland;
        return new UnsupportedDesktop;
    }();
    return *real;
}

void setLockDesktop(LockDesktop* desktop) { g_desktop = desktop; }

}  // namespace platform
