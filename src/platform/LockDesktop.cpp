#include "platform/LockDesktop.h"

namespace platform {
namespace {

// Until the display's own lock core is in place, the lock screen stands alone.
class WindowOnlyDesktop final : public LockDesktop {
public:
    bool hideDesktop(QWidget*) override { return true; }
    void showDesktop() override {}
    void setScreenSaverRunning(bool) override {}
};

LockDesktop* g_desktop = nullptr;

}  // namespace

LockDesktop& lockDesktop() {
    static WindowOnlyDesktop fallback;
    return g_desktop ? *g_desktop : fallback;
}

void setLockDesktop(LockDesktop* desktop) { g_desktop = desktop; }

}  // namespace platform
