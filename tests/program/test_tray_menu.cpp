// The tray icon's events and its popup menu: which codes act, the busy flag
// that drops events while the menu or a window opened from it is up, every
// item of the menu, and hiding into the tray and back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include "LoadedMainFixture.h"
#include "program/MainWindow.h"
#include "windows/options/OptionsDialog.h"
#include "windows/password/PasswordDialog.h"
#include "services/settings/ProgramFolder.h"
#include "services/runtime/Timer.h"
#include "services/settings/Password.h"

using namespace testing_support;

namespace {

class Tray : public LoadedMainFixture {
protected:
    Tray() : LoadedMainFixture(QStringLiteral("[KTVR]\nXchk3=True\n")) {}
    void trayEvent(platform::TrayEvent event) {
        ASSERT_TRUE(tray.onEvent);
        tray.onEvent(event);
    }
    // Opens the popup with a right-button release and closes it unused;
    // false when no menu opened.
    bool popupOpensAndCloses() {
        auto opened = whenPopup(main->trayMenu, [](QMenu* m) { m->close(); });
        trayEvent(platform::TrayEvent::MenuRequested);
        QApplication::processEvents();
        cancelPendingModalActions();
        return *opened;
    }
    int cues() const { return int(sound.played.size()); }
};

// What each of the icon's events does with the window hidden in the tray.
struct EventCase {
    const char* name;
    platform::TrayEvent event;
    bool windowShown;
    bool menuOpened;
};
class IconEvents : public Tray, public ::testing::WithParamInterface<EventCase> {};

TEST_P(IconEvents, OnlyADoubleClickShowsTheWindowAndOnlyARightReleaseOpensTheMenu) {
    const EventCase& c = GetParam();
    main->minimizeButton->click();
    ASSERT_FALSE(main->isVisible());
    sound.played.clear();
    auto opened = whenPopup(main->trayMenu, [](QMenu* m) { m->close(); });
    trayEvent(c.event);
    QApplication::processEvents();
    cancelPendingModalActions();
    EXPECT_EQ(main->isVisible(), c.windowShown);
    EXPECT_EQ(*opened, c.menuOpened);
    EXPECT_EQ(cues(), 0);
    // The event has been dealt with: the next one is taken.
    EXPECT_TRUE(popupOpensAndCloses());
}

INSTANTIATE_TEST_SUITE_P(Each, IconEvents,
                         ::testing::Values(EventCase{"Clicked", platform::TrayEvent::Clicked, false, false},
                                           EventCase{"DoubleClicked", platform::TrayEvent::DoubleClicked, true, false},
                                           EventCase{"MenuRequested", platform::TrayEvent::MenuRequested, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tray, MenuOpensAtThePointerAndTheCallReturnsWhenItHasClosed) {
    QCursor::setPos(200, 150);
    QPoint at;
    bool openDuringCall = false;
    auto opened = whenPopup(main->trayMenu, [&](QMenu* m) {
        at = m->pos();
        openDuringCall = m->isVisible();
        m->close();
    });
    trayEvent(platform::TrayEvent::MenuRequested);
    EXPECT_TRUE(*opened);
    EXPECT_TRUE(openDuringCall);
    EXPECT_FALSE(main->trayMenu->isVisible());
    EXPECT_LE((at - QCursor::pos()).manhattanLength(), 2);
}

TEST_F(Tray, EventsWhileTheMenuIsOpenAreDropped) {
    main->hide();
    bool shownMeanwhile = true, nestedMenu = true;
    auto opened = whenPopup(main->trayMenu, [&](QMenu* m) {
        trayEvent(platform::TrayEvent::DoubleClicked);
        shownMeanwhile = main->isVisible();
        auto again = whenPopup(main->trayMenu, [](QMenu*) {});
        trayEvent(platform::TrayEvent::MenuRequested);  // returns at once: dropped
        nestedMenu = *again;
        cancelPendingModalActions();
        m->close();
    });
    trayEvent(platform::TrayEvent::MenuRequested);
    ASSERT_TRUE(*opened);
    EXPECT_FALSE(shownMeanwhile);
    EXPECT_FALSE(nestedMenu);
    // Not queued: nothing happens once the menu has closed.
    QApplication::processEvents();
    EXPECT_FALSE(main->isVisible());
    // And the next event is taken again.
    trayEvent(platform::TrayEvent::DoubleClicked);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(Tray, EventsWhileAWindowOpenedFromTheMenuIsUpAreDroppedAndTheCallWaitsForIt) {
    main->hide();
    bool shownMeanwhile = true, menuMeanwhile = true;
    QString windowTitle;
    chooseFromPopup(main->trayMenu, main->trayPasswordItem);
    auto windowRan = whenModal([&](QWidget* window) {
        windowTitle = window->windowTitle();
        trayEvent(platform::TrayEvent::DoubleClicked);
        shownMeanwhile = main->isVisible();
        menuMeanwhile = popupOpensAndCloses();
        window->close();
    });
    trayEvent(platform::TrayEvent::MenuRequested);
    // The call came back only after the window had closed.
    EXPECT_TRUE(*windowRan);
    EXPECT_EQ(windowTitle, QStringLiteral("KTVR - Password"));
    EXPECT_FALSE(shownMeanwhile);
    EXPECT_FALSE(menuMeanwhile);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(cues(), 1);
}

struct Item {
    const char* name;
    QAction* app::MainWindow::*action;
    const char* window;  // the modal window the item opens, if any
    bool mainShown;
    const char* status;  // the status line afterwards
};
class PopupItems : public Tray, public ::testing::WithParamInterface<Item> {};

TEST_P(PopupItems, EachItemGivesTheCueAndDoesItsWork) {
    const Item& item = GetParam();
    main->hide();
    chooseFromPopup(main->trayMenu, (*main).*item.action);
    QString opened;
    auto windowRan = whenModal([&](QWidget* window) {
        opened = window->windowTitle();
        window->close();
    });
    trayEvent(platform::TrayEvent::MenuRequested);
    cancelPendingModalActions();
    EXPECT_EQ(cues(), 1);
    EXPECT_EQ(opened, QString::fromLatin1(item.window));
    EXPECT_EQ(main->isVisible(), item.mainShown);
    EXPECT_EQ(main->statusLine->text(), QString::fromLatin1(item.status));
    (void)windowRan;
}

INSTANTIATE_TEST_SUITE_P(
    Each, PopupItems,
    ::testing::Values(Item{"LockSystem", &app::MainWindow::trayLockSystemItem, "", true, "5"},
                      Item{"Password", &app::MainWindow::trayPasswordItem, "KTVR - Password", false, "Idle..."},
                      Item{"Options", &app::MainWindow::trayOptionsItem, "KTVR - Options", false, "Idle..."},
                      Item{"Reports", &app::MainWindow::trayReportsItem, "KTVR - Reports", false, "Idle..."},
                      Item{"CheckForUpdate", &app::MainWindow::trayUpdateItem, "KTVR - Check For Update", false,
                           "Idle..."},
                      Item{"HelpFile", &app::MainWindow::trayHelpFileItem, "", false, "Idle..."},
                      Item{"About", &app::MainWindow::trayAboutItem, "About KTVR", false, "Idle..."},
                      Item{"Maximize", &app::MainWindow::trayRestoreItem, "", true, "Idle..."},
                      Item{"Exit", &app::MainWindow::trayExitItem, "", true, "5"},
                      Item{"Cancel", &app::MainWindow::trayCancelItem, "", false, "Idle..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tray, PopupLockAndExitStartTheirCountdowns) {
    main->hide();
    chooseFromPopup(main->trayMenu, main->trayLockSystemItem);
    trayEvent(platform::TrayEvent::MenuRequested);
    EXPECT_TRUE(main->lockCountdownTimer->isEnabled());
    main->cancelLockButton->click();
    chooseFromPopup(main->trayMenu, main->trayExitItem);
    trayEvent(platform::TrayEvent::MenuRequested);
    EXPECT_TRUE(main->exitCountdownTimer->isEnabled());
    EXPECT_TRUE(main->keepOpenButton->isVisibleTo(main.get()));
}

TEST_F(Tray, MinimizeToTrayAndMaximizeKeepTheWindowsState) {
    const QRect where = main->geometry();
    main->minimizeButton->click();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(cues(), 1);
    EXPECT_NE(tray.calls.last().change, FakeTray::Removed);  // the icon stays
    main->trayRestoreItem->trigger();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->geometry(), where);
    EXPECT_EQ(cues(), 2);

    // Minimised with the title bar's button: shown again, still minimised.
    main->showMinimized();
    main->minimizeButton->click();
    main->trayRestoreItem->trigger();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->isMinimized());
    trayEvent(platform::TrayEvent::DoubleClicked);  // visible already: no change
    EXPECT_TRUE(main->isMinimized());
}

// With no tray host the window would be hidden for good: it goes to the
// taskbar and the status line says why, unless a countdown holds its count
// there.
TEST_F(Tray, WithoutATrayHostMinimizeGoesToTheTaskbar) {
    tray.hostPresent = false;
    main->minimizeButton->click();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->isMinimized());
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("No system tray: minimized to the taskbar."));
    EXPECT_EQ(cues(), 1);
    EXPECT_NE(tray.calls.last().change, FakeTray::Removed);  // docks in a tray that comes later

    main->showNormal();
    main->exitButton->click();
    ASSERT_TRUE(main->exitCountdownTimer->isEnabled());
    main->minimizeButton->click();
    EXPECT_TRUE(main->isMinimized());
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("5"));
    clock.advance(1000);
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("4  seconds until KTVR exits."));
    main->keepOpenButton->click();
}

TEST_F(Tray, AWindowHiddenInATrayThatGoesAwayIsShown) {
    main->minimizeButton->click();
    ASSERT_FALSE(main->isVisible());
    tray.setHostPresent(true);  // news that changes nothing
    EXPECT_FALSE(main->isVisible());
    tray.setHostPresent(false);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->isMinimized());

    // A window hidden otherwise (the lock hides it) is the unlock's to show.
    tray.setHostPresent(true);
    main->minimizeButton->click();
    desktop.hidden = true;
    tray.setHostPresent(false);
    EXPECT_FALSE(main->isVisible());
    desktop.hidden = false;
}

TEST_F(Tray, PointerMovesOverTheWindowAreNoTrayEvents) {
    main->hide();
    for (int x : {515, 517}) {
        auto opened = whenPopup(main->trayMenu, [](QMenu* m) { m->close(); });
        for (QWidget* target : {static_cast<QWidget*>(main.get()), main->centralWidget()}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), QPointF(x, 10), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(target, &move);
        }
        QApplication::processEvents();
        cancelPendingModalActions();
        EXPECT_FALSE(*opened) << x;
        EXPECT_FALSE(main->isVisible()) << x;
    }
}

TEST_F(Tray, NothingOfTheTrayActsWhileLocked) {
    main->hide();
    desktop.hidden = true;  // the lock screen holds the desktop
    EXPECT_FALSE(popupOpensAndCloses());
    trayEvent(platform::TrayEvent::DoubleClicked);
    main->trayRestoreItem->trigger();  // chosen in a menu the desktop draws
    main->trayExitItem->trigger();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(main->exitCountdownTimer->isEnabled());
    desktop.hidden = false;
    trayEvent(platform::TrayEvent::DoubleClicked);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(Tray, MenuDrawnByTheDesktopKeepsTheBusyFlag) {
    // A StatusNotifierItem host draws this same menu and triggers its items.
    EXPECT_EQ(tray.hostMenu, main->trayMenu);
    main->hide();
    bool shownMeanwhile = true;
    auto windowRan = whenModal([&](QWidget* window) {
        trayEvent(platform::TrayEvent::DoubleClicked);
        main->trayRestoreItem->trigger();  // a second item chosen meanwhile
        shownMeanwhile = main->isVisible();
        window->close();
    });
    main->trayOptionsItem->trigger();
    EXPECT_TRUE(*windowRan);
    EXPECT_FALSE(shownMeanwhile);
    main->trayRestoreItem->trigger();
    EXPECT_TRUE(main->isVisible());
}

}  // namespace
