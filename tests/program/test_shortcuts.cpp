// The main window's keyboard shortcuts, pressed as a user presses them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "LoadedMainFixture.h"
#include "program/MainWindow.h"
#include "services/settings/ProgramFolder.h"
#include "services/runtime/Timer.h"
#include "services/settings/Password.h"

using namespace testing_support;

namespace {

// One row of the table: a key press and what must be seen after it.
struct ShortcutCase {
    const char* name;
    QKeyCombination keys;
    const char* window;  // the modal window it opens, or nullptr
    const char* status;  // the status line afterwards
};

class Shortcuts : public LoadedMainFixture, public ::testing::WithParamInterface<ShortcutCase> {
protected:
    Shortcuts() : LoadedMainFixture(QStringLiteral("[KTVR]\n")) {}
    // Qt delivers a window's shortcuts only while that window is active, so without this call the
    // key presses would do nothing.
    void SetUp() override {
        LoadedMainFixture::SetUp();
        QApplication::setActiveWindow(main.get());
    }
};

TEST_P(Shortcuts, EachKeyDoesItsCommand) {
    const ShortcutCase& c = GetParam();
    QString opened;
    // Set up before the key is pressed, because a modal window holds keyClick until something
    // closes it.
    auto ran = whenModal([&](QWidget* modal) {
        opened = modal->windowTitle();
        modal->close();
    });
    QTest::keyClick(main.get(), c.keys.key(), c.keys.keyboardModifiers());
    // A key that opens no window leaves the action waiting; dropped here, it cannot act on a later
    // modal.
    cancelPendingModalActions();
    // With no window, opened stays empty and matches the empty string that nullptr gives.
    EXPECT_EQ(opened, c.window ? QString::fromLatin1(c.window) : QString());
    EXPECT_EQ(main->statusLine->text(), QString::fromLatin1(c.status));
}

// CtrlL and CtrlQ both end at "5", the count's first value, so these rows cannot tell the two
// countdowns apart; the next test does, by their timers.
INSTANTIATE_TEST_SUITE_P(Table, Shortcuts,
                         ::testing::Values(ShortcutCase{"CtrlL", Qt::CTRL | Qt::Key_L, nullptr, "5"},
                                           ShortcutCase{"CtrlQ", Qt::CTRL | Qt::Key_Q, nullptr, "5"},
                                           ShortcutCase{"CtrlP", Qt::CTRL | Qt::Key_P, "KTVR - Password", "Idle..."},
                                           ShortcutCase{"CtrlO", Qt::CTRL | Qt::Key_O, "KTVR - Options", "Idle..."},
                                           ShortcutCase{"CtrlR", Qt::CTRL | Qt::Key_R, "KTVR - Reports", "Idle..."},
                                           ShortcutCase{"F1", QKeyCombination(Qt::Key_F1), nullptr, "Idle..."}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs once without a table row, so GetParam() must not be called here.
TEST_F(Shortcuts, CtrlLAndCtrlQStartTheirOwnCountdowns) {
    QTest::keyClick(main.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(main->lockCountdownTimer->isEnabled());
    EXPECT_FALSE(main->exitCountdownTimer->isEnabled());
    // Stops the lock countdown, so that its timer can be checked as off after Ctrl+Q.
    main->cancelLockButton->click();
    QTest::keyClick(main.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(main->exitCountdownTimer->isEnabled());
    EXPECT_FALSE(main->lockCountdownTimer->isEnabled());
    // Pressed while the exit countdown runs. The table sees only an unchanged status line for F1;
    // its effect, one opened document, is checked here.
    QTest::keyClick(main.get(), Qt::Key_F1);
    EXPECT_EQ(shell.documents(), QStringList{platform::programFile(QStringLiteral("help.txt"))});
}

}  // namespace
