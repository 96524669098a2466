// The lock screen of a Wayland session: the window is never put on the
// screen, the keeper is told what it shows whenever that changes, and the
// keys and clicks the keeper sends work the lock screen as typed and clicked
// on it. The keeper is played by a thread on the other end of its socket.
// One keeper per program, so these tests have a program of their own.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "lockengine/KeeperProtocol.h"
#include "lockengine/LockKeeper.h"
#include "lockengine/wayland/ScreenModel.h"
#include "lockengine/wayland/WaylandLockDesktop.h"
#include "program/MainWindow.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"
#include "windows/common/MessageBoxWindow.h"
#include "windows/lockscreen/LockScreen.h"

using namespace testing_support;
using keeper::wayland::ScreenItem;
using keeper::wayland::ScreenModel;
using lock::LockScreen;

namespace {

// The keeper's end: answers the lock and the unlock as a compositor that
// locks would, and keeps every message the program sends.
class FakeKeeper {
public:
    FakeKeeper() {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
        programEnd = pair[0];
        end_ = pair[1];
        send("hello wayland 1");
        thread_ = std::thread([this] { run(); });
        thread_.detach();  // it lives as long as the test program
    }
    void send(const std::string& text) const { ::send(end_, text.data(), text.size(), MSG_NOSIGNAL); }
    std::vector<std::string> messages() {
        std::lock_guard<std::mutex> hold(mutex_);
        return messages_;
    }
    void forget() {
        std::lock_guard<std::mutex> hold(mutex_);
        messages_.clear();
    }
    // The last screen the program described.
    ScreenModel lastScreen() {
        ScreenModel model;
        for (const std::string& m : messages())
            if (m.rfind("screen ", 0) == 0) {
                EXPECT_TRUE(keeper::wayland::ScreenFromMessage(m, &model)) << m;
            }
        return model;
    }
    // The answer to the next "lock": 0 locks, else the refusal's code.
    std::atomic<int> refusal{0};
    int programEnd = -1;

private:
    void run() {
        std::vector<char> buffer(keeper::wayland::kMaxScreenMessage + 1);
        for (;;) {
            const ssize_t n = ::recv(end_, buffer.data(), buffer.size() - 1, 0);
            if (n <= 0) return;
            const std::string message(buffer.data(), std::size_t(n));
            {
                std::lock_guard<std::mutex> hold(mutex_);
                messages_.push_back(message);
            }
            if (message == "lock") send(refusal ? "refused " + std::to_string(refusal.load()) : "locked");
            if (message == "unlock") send("unlocked");
        }
    }
    int end_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

FakeKeeper& Keeper() {
    static FakeKeeper* keeper = [] {
        auto* k = new FakeKeeper;
        platform::LockKeeper::Adopt(k->programEnd, -1, false, false, "", "");
        platform::LockKeeper::instance()->watch();
        return k;
    }();
    return *keeper;
}

// Turns the event loop until `done`, or five seconds pass: the keeper's
// messages come over a real socket. Each turn waits for the next event, as
// the program's loop does, so the loop also goes idle in between.
template <typename Done>
bool Until(Done done) {
    for (int turns = 0; turns < 500 && !done(); ++turns) {
        QTimer::singleShot(10, [] {});
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

const ScreenItem* Find(const ScreenModel& model, const std::string& text) {
    for (const ScreenItem& item : model.items)
        if (item.text == text) return &item;
    return nullptr;
}
const ScreenItem* FindKind(const ScreenModel& model, ScreenItem::Kind kind) {
    for (const ScreenItem& item : model.items)
        if (item.kind == kind) return &item;
    return nullptr;
}

class WaylandLockScreenTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        Keeper().forget();
        Keeper().refusal = 0;
        // A test whose compositor said it offers no session lock leaves
        // that said: the keeper says hello anew.
        if (!platform::LockKeeper::instance()->sessionLockOffered()) {
            Keeper().send("hello wayland 1");
            ASSERT_TRUE(Until([] { return platform::LockKeeper::instance()->sessionLockOffered(); }));
        }
        platform::setLockDesktop(&wayland);
        settings::StorePassword(QStringLiteral("tulip"));
        settings::WriteSetting(settings::Xtimepass, QStringLiteral("30"));
    }
    void TearDown() override {
        screen.reset();
        platform::setLockDesktop(nullptr);
        AppFixture::TearDown();
    }
    // A lock screen started, shown as the program shows it, its first tick done.
    bool lock() {
        screen = std::make_unique<LockScreen>(main.get());
        if (!screen->start()) return false;
        screen->show();
        clock.advance(10);
        return true;
    }
    // A key as the keeper reads it off the seat: its keysym and its text.
    void key(unsigned keysym, const std::string& text) { Keeper().send("key " + std::to_string(keysym) + " " + text); }
    // Waits until the keeper has been told a screen for which `test` holds.
    template <typename Test>
    bool screenShows(Test test) {
        return Until([&] {
            clock.advance(0);
            return test(Keeper().lastScreen());
        });
    }

    platform::WaylandLockDesktop wayland;
    std::unique_ptr<app::MainWindow> main = std::make_unique<app::MainWindow>();
    std::unique_ptr<LockScreen> screen;
};

constexpr unsigned kReturn = 0xff0d;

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
    EXPECT_EQ(model.background, (keeper::wayland::Colour{0x00, 0x80, 0x80}));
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
    // Placed as the X11 lock screen places them on a monitor of the design's size.
    EXPECT_EQ(button->box.left, screen->activateButton->x());
    EXPECT_EQ(button->box.top, screen->activateButton->y());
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
    // The program answers a ping after everything sent before it: the click
    // has been handled once the answer is in.
    Keeper().send("ping");
    ASSERT_TRUE(Until([] {
        const auto sent = Keeper().messages();
        return std::find(sent.begin(), sent.end(), "pong") != sent.end();
    }));
    EXPECT_TRUE(screen->isLocked);
    EXPECT_TRUE(wayland.engaged());
    EXPECT_FALSE(screen->activateButton->isEnabled());
}

TEST_F(WaylandLockScreenTest, ACompositorThatRefusesTheLockLocksNothingAndSaysWhy) {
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
}

}  // namespace
