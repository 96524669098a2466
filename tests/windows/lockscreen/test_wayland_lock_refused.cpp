// A Wayland compositor that refuses the lock: nothing is locked, the lock
// screen says why, and a compositor that said it offers no session lock is
// believed from then on. What the keeper learns stays learnt, so these cases
// have a keeper, and a program, of their own.
#include <gtest/gtest.h>

#include <QString>

#include "WaylandLockFixture.h"
#include "lockengine/DesktopKind.h"

using namespace wayland_lock_test;

namespace {

TEST_F(WaylandLockScreenTest, ACompositorThatRefusesTheLockLocksNothingAndSaysWhy) {
    // Another locker's lock first: the compositor may let the next one lock.
    struct Case {
        int refusal;
        const char* said;
    } cases[] = {
        {4, "KTVR could not take the keyboard and mouse from another program"},
        {3, "This Wayland desktop offers no session lock (ext-session-lock-v1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        Keeper().refusal = c.refusal;
        boxes.shown.clear();
        EXPECT_FALSE(lock());
        EXPECT_FALSE(wayland.engaged());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].prompt.contains(QString::fromLatin1(c.said))) << boxes.shown[0].prompt.toStdString();
        screen.reset();
    }
    // The keeper said what it is in its first message: another hello does
    // not bring back the lock the compositor said it has not.
    Keeper().send("hello wayland 1");
    ASSERT_TRUE(KeeperHeard());
    EXPECT_FALSE(platform::LockKeeper::instance()->sessionLockOffered());
    EXPECT_FALSE(wayland.supported());
    Keeper().refusal = 0;
    boxes.shown.clear();
    EXPECT_FALSE(lock());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].prompt.contains(QString::fromLatin1(platform::kNoSessionLock)));
}

}  // namespace
