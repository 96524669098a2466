#pragma once
// The fixture of the window tests: a program folder of its own, virtual time,
// scripted message boxes and recording doubles for every platform service.
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "Doubles.h"
#include "VirtualClock.h"

class QAction;
class QMenu;
class QWidget;

namespace testing_support {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes ktvr.ini with these lines (section header included by the caller).
    void writeSettings(const QString& text);
    QString setting(const QString& key) const;
    QString settingsPath() const;

    VirtualClock clock;
    ScriptedMessageBoxes boxes;
    FakeSession session;
    FakeSound sound;
    FakeSpeech speech;
    ImmediatePasswordChecker passwordChecks;
    FakeTray tray;
    FakeLockDesktop desktop;
    FakeLoginSession login;
    FakeShell shell;
    FakeSystemInformation systemInformation;
    FakeMonitors monitors;  // in use once a test calls platform::setMonitors(&monitors)
    QTemporaryDir folder;
};

// Runs `action` inside the next modal window's event loop, once that window is
// up (not a sleep: a zero-time check each time the loop turns). Returns a flag
// the test can check to see that it ran.
std::shared_ptr<bool> whenModal(std::function<void(QWidget*)> action);
// Runs `action` once `menu` is open as a popup (the same kind of check).
std::shared_ptr<bool> whenPopup(QMenu* menu, std::function<void(QMenu*)> action);
// Clicks `item` in the popup menu `root` once it is open, opening the submenu
// that holds it first.
std::shared_ptr<bool> chooseFromPopup(QMenu* root, QAction* item);
// After a quit request has been handled outside the application's own event
// loop, every later event loop would return at once: clears that request.
void clearQuitRequest();
// Drops actions whose window never came.
void cancelPendingModalActions();

}  // namespace testing_support
