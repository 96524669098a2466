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

#include "AppFixture.h"
#include "program/MainWindow.h"
#include "windows/options/OptionsDialog.h"
#include "windows/password/PasswordDialog.h"
#include "services/settings/ProgramFolder.h"
#include "services/runtime/Timer.h"
#include "services/settings/Password.h"

using namespace testing_support;

namespace {

class Tray : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeSettings(QStringLiteral("[KTVR]\nXchk3=True\n"));
        settings::StorePassword(QStringLiteral("tulip"));
        main = std::make_unique<app::MainWindow>();
        main->Form_Load();
        sound.played.clear();
    }
    void TearDown() override {
        main.reset();
        AppFixture::TearDown();
    }
    void trayEvent(int code) {
        ASSERT_TRUE(tray.onEvent);
        tray.onEvent(code);
    }
    // Opens the popup with a right-button release and closes it unused;
    // false when no menu opened.
    bool popupOpensAndCloses() {
        auto opened = whenPopup(main->mnupopup, [](QMenu* m) { m->close(); });
        trayEvent(platform::WM_RBUTTONUP);
        QApplication::processEvents();
        cancelPendingModalActions();
        return *opened;
    }
    int cues() const { return int(sound.played.size()); }

    std::unique_ptr<app::MainWindow> main;
};

TEST_F(Tray, OnlyADoubleClickShowsTheWindowAndOnlyARightReleaseOpensTheMenu) {
    main->Command11->click();
    ASSERT_FALSE(main->isVisible());
    // A mouse move, a left press, a single click, a right press: nothing.
    for (int code : {512, 513, 514, 516, 518}) {
        auto opened = whenPopup(main->mnupopup, [](QMenu* m) { m->close(); });
        trayEvent(code);
        QApplication::processEvents();
        cancelPendingModalActions();
        EXPECT_FALSE(main->isVisible()) << code;
        EXPECT_FALSE(*opened) << code;
    }
    trayEvent(platform::WM_LBUTTONDBLCLK);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(cues(), 1);  // only the button's
    EXPECT_TRUE(popupOpensAndCloses());
}

TEST_F(Tray, MenuOpensAtThePointerAndTheCallReturnsWhenItHasClosed) {
    QCursor::setPos(200, 150);
    QPoint at;
    bool openDuringCall = false;
    auto opened = whenPopup(main->mnupopup, [&](QMenu* m) {
        at = m->pos();
        openDuringCall = m->isVisible();
        m->close();
    });
    trayEvent(platform::WM_RBUTTONUP);
    EXPECT_TRUE(*opened);
    EXPECT_TRUE(openDuringCall);
    EXPECT_FALSE(main->mnupopup->isVisible());
    EXPECT_LE((at - QCursor::pos()).manhattanLength(), 2);
}

TEST_F(Tray, EventsWhileTheMenuIsOpenAreDropped) {
    main->hide();
    bool shownMeanwhile = true, nestedMenu = true;
    auto opened = whenPopup(main->mnupopup, [&](QMenu* m) {
        trayEvent(platform::WM_LBUTTONDBLCLK);
        shownMeanwhile = main->isVisible();
        auto again = whenPopup(main->mnupopup, [](QMenu*) {});
        trayEvent(platform::WM_RBUTTONUP);  // returns at once: dropped
        nestedMenu = *again;
        cancelPendingModalActions();
        m->close();
    });
    trayEvent(platform::WM_RBUTTONUP);
    ASSERT_TRUE(*opened);
    EXPECT_FALSE(shownMeanwhile);
    EXPECT_FALSE(nestedMenu);
    // Not queued: nothing happens once the menu has closed.
    QApplication::processEvents();
    EXPECT_FALSE(main->isVisible());
    // And the next event is taken again.
    trayEvent(platform::WM_LBUTTONDBLCLK);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(Tray, EventsWhileAWindowOpenedFromTheMenuIsUpAreDroppedAndTheCallWaitsForIt) {
    main->hide();
    bool shownMeanwhile = true, menuMeanwhile = true;
    QString windowTitle;
    chooseFromPopup(main->mnupopup, main->pop_cmd_pass);
    auto windowRan = whenModal([&](QWidget* window) {
        windowTitle = window->windowTitle();
        trayEvent(platform::WM_LBUTTONDBLCLK);
        shownMeanwhile = main->isVisible();
        menuMeanwhile = popupOpensAndCloses();
        window->close();
    });
    trayEvent(platform::WM_RBUTTONUP);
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
    chooseFromPopup(main->mnupopup, (*main).*item.action);
    QString opened;
    auto windowRan = whenModal([&](QWidget* window) {
        opened = window->windowTitle();
        window->close();
    });
    trayEvent(platform::WM_RBUTTONUP);
    cancelPendingModalActions();
    EXPECT_EQ(cues(), 1);
    EXPECT_EQ(opened, QString::fromLatin1(item.window));
    EXPECT_EQ(main->isVisible(), item.mainShown);
    EXPECT_EQ(main->Label3->text(), QString::fromLatin1(item.status));
    (void)windowRan;
}

INSTANTIATE_TEST_SUITE_P(
    Each, PopupItems,
    ::testing::Values(Item{"LockSystem", &app::MainWindow::pop_cmd_lock, "", true, "5"},
                      Item{"Password", &app::MainWindow::pop_cmd_pass, "KTVR - Password", false, "Idle..."},
                      Item{"Options", &app::MainWindow::pop_cmd_opts, "KTVR - Options", false, "Idle..."},
                      Item{"Reports", &app::MainWindow::pop_cmd_rpts, "KTVR - Reports", false, "Idle..."},
                      Item{"CheckForUpdate", &app::MainWindow::pop_cmd_up, "KTVR - Check For Update", false, "Idle..."},
                      Item{"HelpFile", &app::MainWindow::pop_hlp_file, "", false, "Idle..."},
                      Item{"About", &app::MainWindow::pop_hlp_abt, "About KTVR", false, "Idle..."},
                      Item{"Maximize", &app::MainWindow::pop_max, "", true, "Idle..."},
                      Item{"Exit", &app::MainWindow::pop_exit, "", true, "5"},
                      Item{"Cancel", &app::MainWindow::pop_cancel, "", false, "Idle..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tray, PopupLockAndExitStartTheirCountdowns) {
    main->hide();
    chooseFromPopup(main->mnupopup, main->pop_cmd_lock);
    trayEvent(platform::WM_RBUTTONUP);
    EXPECT_TRUE(main->Timer1->isEnabled());
    main->Command8->click();
    chooseFromPopup(main->mnupopup, main->pop_exit);
    trayEvent(platform::WM_RBUTTONUP);
    EXPECT_TRUE(main->Timer2->isEnabled());
    EXPECT_TRUE(main->Command9->isVisibleTo(main.get()));
}

TEST_F(Tray, MinimizeToTrayAndMaximizeKeepTheWindowsState) {
    const QRect where = main->geometry();
    main->Command11->click();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(cues(), 1);
    EXPECT_NE(tray.calls.last().message, platform::NIM_DELETE);  // the icon stays
    main->pop_max->trigger();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->geometry(), where);
    EXPECT_EQ(cues(), 2);

    // Minimised with the title bar's button: shown again, still minimised.
    main->showMinimized();
    main->Command11->click();
    main->pop_max->trigger();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->isMinimized());
    trayEvent(platform::WM_LBUTTONDBLCLK);  // visible already: no change
    EXPECT_TRUE(main->isMinimized());
}

TEST_F(Tray, PointerMovesOverTheWindowAreNoTrayEvents) {
    main->hide();
    for (int x : {515, 517}) {
        auto opened = whenPopup(main->mnupopup, [](QMenu* m) { m->close(); });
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
    trayEvent(platform::WM_LBUTTONDBLCLK);
    main->pop_max->trigger();  // chosen in a menu the desktop draws
    main->pop_exit->trigger();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(main->Timer2->isEnabled());
    desktop.hidden = false;
    trayEvent(platform::WM_LBUTTONDBLCLK);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(Tray, MenuDrawnByTheDesktopKeepsTheBusyFlag) {
    // A StatusNotifierItem host draws this same menu and triggers its items.
    EXPECT_EQ(tray.hostMenu, main->mnupopup);
    main->hide();
    bool shownMeanwhile = true;
    auto windowRan = whenModal([&](QWidget* window) {
        trayEvent(platform::WM_LBUTTONDBLCLK);
        main->pop_max->trigger();  // a second item chosen meanwhile
        shownMeanwhile = main->isVisible();
        window->close();
    });
    main->pop_cmd_opts->trigger();
    EXPECT_TRUE(*windowRan);
    EXPECT_FALSE(shownMeanwhile);
    main->pop_max->trigger();
    EXPECT_TRUE(main->isVisible());
}

}  // namespace
