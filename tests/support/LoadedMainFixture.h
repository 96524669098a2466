#pragma once
// The main window loaded over a settings file (unless told, a lock countdown
// of 30 seconds) and a stored password ("tulip"): the start of the tests of
// the program's main window. What the start-up played is forgotten.
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "AppFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/lockscreen/LockScreen.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

namespace testing_support {

class LoadedMainFixture : public AppFixture {
protected:
    explicit LoadedMainFixture(QString settingsFile = QStringLiteral("[KTVR]\nXtimepass=30\n"))
        : settingsFile_(std::move(settingsFile)) {}
    void SetUp() override {
        AppFixture::SetUp();
        writeSettings(settingsFile_);
        settings::StorePassword(QStringLiteral("tulip"));
        main = std::make_unique<app::MainWindow>();
        main->load();
        sound.played.clear();
    }
    void TearDown() override {
        main.reset();
        AppFixture::TearDown();
    }
    // Once the next modal window turns out to be the lock screen, runs
    // `whileLocked` there (to note what the program looks like under it, or
    // to act on it), then unlocks it with the password, unless it has been
    // unlocked meanwhile. The flag tells whether it ran.
    std::shared_ptr<bool> unlockLockScreenWhenShown(std::function<void(lock::LockScreen&)> whileLocked) {
        return whenModal([this, whileLocked](QWidget* modal) {
            auto* screen = qobject_cast<lock::LockScreen*>(modal);
            ASSERT_NE(screen, nullptr);
            // What the lock holds is looked at once it is on the screen.
            if (desktop.hidden) {
                EXPECT_TRUE(waitForFirstFrame(*screen));
            }
            if (whileLocked) whileLocked(*screen);
            if (desktop.hidden) unlockWith(*screen, clock, QStringLiteral("tulip"));
        });
    }

    std::unique_ptr<app::MainWindow> main;

private:
    QString settingsFile_;
};

}  // namespace testing_support
