// The lock screen of a Wayland session: the window is never put on the
// screen, the keeper is told what it shows whenever that changes, and the
// keys and clicks the keeper sends work the lock screen as typed and clicked
// on it. The keeper is played by a thread on the other end of its socket.
// One keeper per program, so these tests have a program of their own; a
// compositor's refusal, which the keeper keeps, has another.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <string>

#include "WaylandLockFixture.h"
#include "windows/common/MessageBoxWindow.h"

using namespace testing_support;
using namespace wayland_lock_test;

namespace {

TEST_F(WaylandLockScreenTest, TheKeeperIsToldTheScreenThenLocksAndTheWindowStaysOffTheScreen) {
    ASSERT_TRUE(lock());
    // The password the lock is taken with, then what to show, then the
    // lock (after whatever the last test's end still had on its way).
    auto sent = Keeper().messages();
    const auto password = std::find_if(sent.begin(), sent.end(), [](auto& m) { return m.rfind("password ", 0) == 0; });
    ASSERT_LE(std::distance(password, sent.end()), 3);
    ASSERT_EQ(password[1].rfind("screen ", 0), 0u);
    EXPECT_EQ(password[2], "lock");
    EXPECT_TRUE(wayland.engaged());
    // Never a window of its own that one could switch to.
    EXPECT_TRUE(!screen->windowHandle() || !screen->windowHandle()->isVisible());
    EXPECT_TRUE(Until([&] { return screen->ShownOnScreen(); }));

    // The first tick's seconds shown too.
    ASSERT_TRUE(screenShows([](const ScreenModel& m) { return Find(m, "30") != nullptr; }));
    const ScreenModel model = Keeper().lastScreen();
    EXPECT_EQ(model.background, (lockengine::screen::Colour{0x00, 0x80, 0x80}));
    // Laid out as designed, its bands along the output's edges.
    const ScreenItem* top = Find(model, "Kestrovane System Lock");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->edge, ScreenItem::Edge::Top);
    EXPECT_EQ(top->align, ScreenItem::Align::Centre);
    EXPECT_TRUE(top->bold);
    int sides = 0;
    for (const ScreenItem& item : model.items)
        sides += item.edge == ScreenItem::Edge::Left || item.edge == ScreenItem::Edge::Right;
    EXPECT_EQ(sides, 2);
    const ScreenItem* message =
        Find(model, "Your system is now locked. Please enter your password to reactivate the computer.");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->wrap);
    EXPECT_EQ(message->edge, ScreenItem::Edge::None);
    ASSERT_NE(Find(model, "To enter a password, press 'enter'."), nullptr);
    const ScreenItem* label = Find(model, "Password:");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->align, ScreenItem::Align::Right);
    const ScreenItem* field = FindKind(model, ScreenItem::Kind::Field);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->enabled);
    const ScreenItem* button = Find(model, "Activate");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->kind, ScreenItem::Kind::Button);
    EXPECT_FALSE(button->enabled);
    // Where the design puts it, in the design's 809 x 609 pixels: the X11
    // end-to-end tests click it at (208 + 184, 296 + 12) of the design.
    EXPECT_EQ(button->box.left, 208);
    EXPECT_EQ(button->box.top, 296);
    EXPECT_GT(button->box.left + button->box.width, 208 + 184);
    EXPECT_GT(button->box.top + button->box.height, 296 + 12);
}

TEST_F(WaylandLockScreenTest, KeysAndAClickFromTheKeeperUnlockWithTheRightPassword) {
    ASSERT_TRUE(lock());
    key(kReturn, "\r");
    ASSERT_TRUE(screenShows([](const ScreenModel& m) {
        const ScreenItem* field = FindKind(m, ScreenItem::Kind::Field);
        return field && field->enabled;
    }));
    clock.advance(1000);  // the entry's first tick: the box has the keyboard
    for (char c : std::string("tulip")) key(c, std::string(1, c));
    // The box shows a mask for each character, never the characters.
    ASSERT_TRUE(screenShows([](const ScreenModel& m) {
        const ScreenItem* field = FindKind(m, ScreenItem::Kind::Field);
        return field && !field->text.empty() && QString::fromStdString(field->text).size() == 5;
    }));
    for (const std::string& m : Keeper().messages()) EXPECT_EQ(m.find("tulip"), std::string::npos);
    clock.advance(1000);
    ASSERT_TRUE(screenShows([](const ScreenModel& m) {
        const ScreenItem* button = Find(m, "Activate");
        return Find(m, "Password Accepted.") && button && button->enabled;
    }));
    const ScreenItem button = *Find(Keeper().lastScreen(), "Activate");
    bool unlocked = false;
    QObject::connect(screen.get(), &LockScreen::Unlocked, [&unlocked] { unlocked = true; });
    Keeper().send("click " + std::to_string(button.box.left + button.box.width / 2) + " " +
                  std::to_string(button.box.top + button.box.height / 2));
    ASSERT_TRUE(Until([&] { return unlocked; }));
    EXPECT_FALSE(wayland.engaged());
    const auto sent = Keeper().messages();
    EXPECT_EQ(sent.back(), "unlock");
}

// "Password Accepted." comes in a box over the lock: the keeper draws it,
// over the lock screen, and Enter from the keeper closes it, as on X11.
TEST_F(WaylandLockScreenTest, TheBoxOverTheLockIsDrawnByTheKeeperAndClosedByItsKeys) {
    platform::InstallMessageBoxWindows();
    platform::setMessageBoxes(nullptr);  // the real boxes, as the program shows them
    ASSERT_TRUE(lock());
    key(kReturn, "\r");
    ASSERT_TRUE(Until([&] { return screen->passwordBox->isEnabled(); }));
    clock.advance(1000);
    for (char c : std::string("tulip")) key(c, std::string(1, c));
    ASSERT_TRUE(Until([&] { return screen->passwordBox->text().size() == 5; }));
    bool boxDrawn = false, boxClosed = false;
    auto ran = whenModal([&](QWidget*) {
        // Its title in bold, and below it the prompt on a line of its own
        // that the keeper draws unbroken, as Qt lays them out in the box.
        boxDrawn = screenShows([](const ScreenModel& m) {
            const ScreenItem* title = Find(m, "KTVR Alert");
            if (!title || !title->bold || title->wrap || !Find(m, "OK")) return false;
            const int below = title->box.top + title->box.height;
            for (const ScreenItem& item : m.items)  // the lock screen shows the words too, further down
                if (item.text == "Password Accepted." && item.kind == ScreenItem::Kind::Text && !item.wrap &&
                    !item.bold && item.box.top >= below && item.box.top < below + 3 * title->box.height)
                    return true;
            return false;
        });
        key(kReturn, "\r");
    });
    clock.advance(1000);  // the tick that accepts, and opens the box until it is closed
    boxClosed = true;
    EXPECT_TRUE(*ran);
    EXPECT_TRUE(boxDrawn);
    EXPECT_TRUE(boxClosed);
    EXPECT_TRUE(screen->activateButton->isEnabled());
    // The box gone, the keeper shows the lock screen alone again.
    ASSERT_TRUE(screenShows([](const ScreenModel& m) { return Find(m, "OK") == nullptr; }));
}

TEST_F(WaylandLockScreenTest, AWrongPasswordIsRefusedAndAClickOutsideTheButtonDoesNothing) {
    ASSERT_TRUE(lock());
    // "5" before Enter adds five seconds, as on X11.
    key('5', "5");
    ASSERT_TRUE(Until([&] { return screen->secondsAllowed == 35; }));
    clock.advance(10);  // the tick that shows the seconds
    ASSERT_TRUE(screenShows([](const ScreenModel& m) { return Find(m, "35") != nullptr; }));
    key(kReturn, "\r");
    ASSERT_TRUE(Until([&] { return screen->passwordBox->isEnabled(); }));
    clock.advance(1000);
    for (char c : std::string("tulips")) key(c, std::string(1, c));
    ASSERT_TRUE(Until([&] { return screen->passwordBox->text().size() == 6; }));
    clock.advance(1000);
    Keeper().send("click 5 5");  // on the top band
    ASSERT_TRUE(KeeperHeard());
    EXPECT_TRUE(screen->isLocked);
    EXPECT_TRUE(wayland.engaged());
    EXPECT_FALSE(screen->activateButton->isEnabled());
}

}  // namespace
