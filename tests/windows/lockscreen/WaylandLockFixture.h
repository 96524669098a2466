#pragma once
// The lock screen of a Wayland session against a keeper played by a thread on
// the other end of its socket. One keeper per program: a test program that
// includes this has its keeper for all its cases, adopted at the first.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "lockengine/KeeperProtocol.h"
#include "lockengine/LockDesktop.h"
#include "lockengine/LockKeeper.h"
#include "lockengine/screen/ScreenModel.h"
#include "lockengine/wayland/WaylandLockDesktop.h"
#include "program/MainWindow.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"
#include "windows/lockscreen/LockScreen.h"

namespace wayland_lock_test {

using lock::LockScreen;
using lockengine::screen::ScreenItem;
using lockengine::screen::ScreenModel;
using testing_support::AppFixture;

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
                EXPECT_TRUE(lockengine::screen::ScreenFromMessage(m, &model)) << m;
            }
        return model;
    }
    // The answer to the next "lock": 0 locks, else the refusal's code.
    std::atomic<int> refusal{0};
    int programEnd = -1;

private:
    void run() {
        std::vector<char> buffer(lockengine::screen::kMaxScreenMessage + 1);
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

inline FakeKeeper& Keeper() {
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
inline bool Until(Done done) {
    for (int turns = 0; turns < 500 && !done(); ++turns) {
        QTimer::singleShot(10, [] {});
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

inline const ScreenItem* Find(const ScreenModel& model, const std::string& text) {
    for (const ScreenItem& item : model.items)
        if (item.text == text) return &item;
    return nullptr;
}
inline const ScreenItem* FindKind(const ScreenModel& model, ScreenItem::Kind kind) {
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

inline constexpr unsigned kReturn = 0xff0d;

// Turns the event loop until everything the keeper sent so far has been
// handled: the program answers a ping after everything sent before it.
inline bool KeeperHeard() {
    const auto pongs = [] {
        const auto sent = Keeper().messages();
        return std::count(sent.begin(), sent.end(), "pong");
    };
    const auto before = pongs();
    Keeper().send("ping");
    return Until([&] { return pongs() > before; });
}

}  // namespace wayland_lock_test
