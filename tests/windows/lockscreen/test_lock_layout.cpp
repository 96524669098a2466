// The lock screen's layout on monitors of every size: kept where it fits,
// shrunk as a whole where it does not, never running over its bands or off
// the monitor.
#include <gtest/gtest.h>

#include <QList>
#include <QRect>

#include "windows/lockscreen/LockLayout.h"

namespace {

struct FitCase {
    const char* name;
    QRect monitor;   // in logical pixels, as the desktop's scale makes them
    double scale;    // expected
    QRect activate;  // expected place of "Activate"
};

class LockLayoutFit : public ::testing::TestWithParam<FitCase> {};

// The controls of the layout, in twips as designed.
const QList<QRect> kControls = {
    {2880, 840, 6135, 855},   // the locked message
    {3120, 2880, 5535, 645},  // "To enter a password..."
    {3120, 3675, 2220, 645},  // "Password:"
    {5400, 3675, 2700, 675},  // the password box
    {3120, 4440, 5535, 375},  // "Activate"
    {3120, 4920, 5535, 645},  // the seconds
    {1080, 5760, 9975, 645},  // the last text spoken
};

TEST_P(LockLayoutFit, KeepsOrShrinksTheLayoutToTheMonitor) {
    const FitCase& c = GetParam();
    const lock::LockLayout layout(c.monitor);
    EXPECT_NEAR(layout.scale(), c.scale, 0.001);
    EXPECT_EQ(layout.place(3120, 4440, 5535, 375), c.activate);

    const QRect top = layout.topBand(), bottom = layout.bottomBand();
    const QRect left = layout.leftBand(), right = layout.rightBand();
    for (const QRect& band : {top, bottom, left, right}) EXPECT_TRUE(c.monitor.contains(band));
    EXPECT_EQ(top.topLeft(), c.monitor.topLeft());
    EXPECT_EQ(bottom.bottomRight(), c.monitor.bottomRight());
    for (const QRect& twips : kControls) {
        const QRect r = layout.place(twips.x(), twips.y(), twips.width(), twips.height());
        EXPECT_FALSE(r.isEmpty());
        EXPECT_TRUE(c.monitor.contains(r)) << "control at twips " << twips.x() << "," << twips.y();
        for (const QRect& band : {top, bottom, left, right})
            EXPECT_FALSE(r.intersects(band)) << "control at twips " << twips.x() << "," << twips.y();
    }
    // Fonts follow the layout.
    EXPECT_NEAR(layout.points(24), 24 * c.scale, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, LockLayoutFit,
    ::testing::Values(
        // Room enough: the layout as designed, centred.
        FitCase{"Xga", QRect(0, 0, 1024, 768), 1.0, QRect(315, 375, 369, 25)},
        FitCase{"FullHd", QRect(0, 0, 1920, 1080), 1.0, QRect(763, 531, 369, 25)},
        FitCase{"ExactFit", QRect(0, 0, 809, 609), 1.0, QRect(208, 296, 369, 25)},
        FitCase{"SecondMonitor", QRect(1024, -100, 1280, 1024), 1.0, QRect(1467, 403, 369, 25)},
        // 1280x800 at scale 2: 640x400 logical pixels; the height decides.
        FitCase{"HalfOf1280x800", QRect(0, 0, 640, 400), 400.0 * 15 / 9135, QRect(191, 194, 242, 17)},
        // 1920x1080 at scale 2: 960x540.
        FitCase{"HalfOfFullHd", QRect(0, 0, 960, 540), 540.0 * 15 / 9135, QRect(305, 262, 328, 23)},
        // Narrow and tall: the width decides.
        FitCase{"Portrait", QRect(0, 0, 600, 1024), 600.0 * 15 / 12135, QRect(154, 506, 274, 18)},
        FitCase{"Svga", QRect(0, 0, 800, 600), 600.0 * 15 / 9135, QRect(206, 292, 363, 24)}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

}  // namespace
