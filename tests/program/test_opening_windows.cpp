// Every window a command of the main window opens, from its picture button,
// its menu bar item and its tray menu item: the cue first, then the window,
// modal over the main window, and the status line as each window leaves it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "LoadedMainFixture.h"
#include "QtPrinters.h"
#include "services/network/UrlFetch.h"
#include "services/runtime/Timer.h"
#include "windows/options/OptionsDialog.h"
#include "services/settings/Options.h"
#include "windows/password/PasswordDialog.h"
#include "windows/reports/ReportsDialog.h"
#include "windows/update/UpdateDialog.h"

using namespace testing_support;

namespace {

// Counts the fetches asked for: opening the update window fetches nothing.
class CountingFetch : public platform::UrlFetchService {
public:
    platform::FetchResult fetch(const QUrl&) override {
        ++fetches;
        return {};
    }
    int fetches = 0;
};

struct Window {
    const char* name;
    QToolButton* app::MainWindow::*button;
    QAction* app::MainWindow::*menuItem;
    QAction* app::MainWindow::*trayItem;
    const char* title;
    bool fresh;                // a new window at each opening, gone once closed
    const char* statusInside;  // the status line while it is up; nullptr: as it was
    const char* statusAfter;   // the status line once it has closed; nullptr: as it was
    // Before the opening, and in the window once it is up (it is closed after).
    std::function<void(app::MainWindow&)> before;
    std::function<void(QWidget*, app::MainWindow&)> inside;
};
void PrintTo(const Window& w, std::ostream* os) { *os << w.name; }

enum class Way { Button, MenuItem, TrayItem };

class Opening : public LoadedMainFixture, public ::testing::WithParamInterface<std::tuple<Window, Way>> {
protected:
    void SetUp() override {
        LoadedMainFixture::SetUp();
        platform::setUrlFetch(&fetch);
    }
    void TearDown() override {
        platform::setUrlFetch(nullptr);
        LoadedMainFixture::TearDown();
    }
    void open(const Window& window, Way way) {
        switch (way) {
            case Way::Button: ((*main).*window.button)->click(); break;
            case Way::MenuItem: ((*main).*window.menuItem)->trigger(); break;
            case Way::TrayItem: ((*main).*window.trayItem)->trigger(); break;
        }
    }
    CountingFetch fetch;
};

TEST_P(Opening, GivesTheCueThenShowsItsWindowModallyOverTheMainWindow) {
    const auto& [window, way] = GetParam();
    settings::options().soundEffects = true;
    sound.played.clear();
    const QString status = QStringLiteral("status before");
    main->statusLine->setText(status);
    if (window.before) window.before(*main);
    int cuesBefore = -1;
    QString statusInside;
    QPointer<QWidget> shown;
    auto ran = whenModal([&](QWidget* modal) {
        cuesBefore = int(sound.played.size());
        EXPECT_EQ(modal->windowTitle(), QString::fromLatin1(window.title));
        EXPECT_EQ(modal->parentWidget(), main.get());
        EXPECT_TRUE(modal->isModal());
        statusInside = main->statusLine->text();
        shown = modal;
        if (window.inside) window.inside(modal, *main);
        clock.advance(3000);  // nothing is fetched however long it stands
        if (modal->isVisible()) modal->close();
    });
    open(window, way);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(cuesBefore, 1);
    EXPECT_EQ(sound.played.size(), 1);
    EXPECT_EQ(statusInside, window.statusInside ? QString::fromLatin1(window.statusInside) : status);
    EXPECT_EQ(main->statusLine->text(), window.statusAfter ? QString::fromLatin1(window.statusAfter) : status);
    if (window.fresh) {
        EXPECT_TRUE(shown.isNull());
    }
    EXPECT_EQ(fetch.fetches, 0);
}

// The widgets in the order the Tab key visits them, from `first` round to it again.
QList<QWidget*> tabOrder(QWidget* first, int count) {
    QList<QWidget*> order;
    for (QWidget* at = first; order.size() < count; at = at->nextInFocusChain())
        if (at->focusPolicy() & Qt::TabFocus) order << at;
    return order;
}

const Window kWindows[] = {
    {"Password", &app::MainWindow::passwordButton, &app::MainWindow::passwordAction, &app::MainWindow::trayPasswordItem,
     "KTVR - Password", true, nullptr, nullptr, nullptr,
     [](QWidget* modal, app::MainWindow&) {
         auto* w = qobject_cast<password::PasswordDialog*>(modal);
         ASSERT_NE(w, nullptr);
         EXPECT_EQ(w->focusWidget(), w->oldPasswordBox);
         EXPECT_TRUE(w->oldPasswordBox->text().isEmpty() && w->newPasswordBox->text().isEmpty() &&
                     w->confirmBox->text().isEmpty());
         EXPECT_EQ(tabOrder(w->oldPasswordBox, 8),
                   (QList<QWidget*>{w->oldPasswordBox, w->newPasswordBox, w->confirmBox, w->saveButton, w->resetButton,
                                    w->closeButton, w->helpButton, w->oldPasswordBox}));
     }},
    // The running options, shown as they stand: unsaved changes included.
    {"Options", &app::MainWindow::optionsButton, &app::MainWindow::optionsAction, &app::MainWindow::trayOptionsItem,
     "KTVR - Options", true, nullptr, "Idle...", [](app::MainWindow&) { settings::options().lockAtStart = true; },
     [](QWidget* modal, app::MainWindow&) {
         auto* w = qobject_cast<options::OptionsDialog*>(modal);
         ASSERT_NE(w, nullptr);
         EXPECT_TRUE(w->lockAtStartBox->isChecked());
         EXPECT_EQ(w->focusWidget(), w->closeButton);
         EXPECT_EQ(
             tabOrder(w->closeButton, 9),
             (QList<QWidget*>{w->closeButton, w->lockAtStartBox, w->startWithSessionBox, w->selectAllButton,
                              w->deselectAllButton, w->saveButton, w->soundEffectsBox, w->secondsBox, w->closeButton}));
         w->closeButton->click();
     }},
    {"Reports", &app::MainWindow::reportsButton, &app::MainWindow::reportsAction, &app::MainWindow::trayReportsItem,
     "KTVR - Reports", true, nullptr, nullptr, nullptr,
     [](QWidget* modal, app::MainWindow&) {
         auto* w = qobject_cast<reports::ReportsDialog*>(modal);
         ASSERT_NE(w, nullptr);
         EXPECT_TRUE(w->textStyle->isChecked() && !w->wordStyle->isChecked());
         EXPECT_EQ(w->nameEdit->text(), QStringLiteral("report"));
         EXPECT_FALSE(w->programErrorsKind->isChecked() || w->powerLossKind->isChecked() ||
                      w->lockStatsKind->isChecked());
     }},
    {"Update", &app::MainWindow::updateButton, &app::MainWindow::updateAction, &app::MainWindow::trayUpdateItem,
     "KTVR - Check For Update", true, nullptr, nullptr, nullptr,
     [](QWidget* modal, app::MainWindow&) {
         auto* w = qobject_cast<update::UpdateDialog*>(modal);
         ASSERT_NE(w, nullptr);
         EXPECT_EQ(w->installedVersion->text(), QStringLiteral("1.1"));
         EXPECT_EQ(w->availableCaption->text(), QStringLiteral("Currently Availabe Version:"));
         EXPECT_TRUE(w->availableVersion->text().isEmpty() && w->resultMessage->text().isEmpty() &&
                     w->downloadLocation().isEmpty());
         EXPECT_FALSE(w->progressBar->isVisible());
         EXPECT_FALSE(w->downloadButton->isVisible());
     }},
    // The status line announces the box, and says "Idle..." once it has closed.
    {"About", &app::MainWindow::aboutButton, &app::MainWindow::aboutAction, &app::MainWindow::trayAboutItem,
     "About KTVR", true, "Launching 'About' Screen...", "Idle...", nullptr, nullptr},
};

std::string openingName(const ::testing::TestParamInfo<std::tuple<Window, Way>>& info) {
    static const char* const ways[] = {"Button", "MenuItem", "TrayItem"};
    return std::string(std::get<0>(info.param).name) + "From" + ways[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Each, Opening,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::Values(Way::Button, Way::MenuItem, Way::TrayItem)),
                         openingName);

}  // namespace
