// Every window a command of the main window opens, from its picture button,
// its menu bar item and its tray menu item: the cue first, then the window,
// modal over the main window, and the status line as each window leaves it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "LoadedMainFixture.h"
#include "QtPrinters.h"
#include "services/network/UrlFetch.h"
#include "services/runtime/Timer.h"
#include "windows/options/OptionsDialog.h"
#include "windows/options/OptionsState.h"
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
    options::OptionsWindow().Check3->setChecked(true);  // sound effects on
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
         EXPECT_EQ(w->focusWidget(), w->Text1);
         EXPECT_TRUE(w->Text1->text().isEmpty() && w->Text2->text().isEmpty() && w->Text3->text().isEmpty());
         EXPECT_EQ(tabOrder(w->Text1, 8), (QList<QWidget*>{w->Text1, w->Text2, w->Text3, w->Command2, w->Command3,
                                                           w->Command1, w->Command4, w->Text1}));
     }},
    // The one window that holds the options state, shown as it stands:
    // unsaved changes included.
    {"Options", &app::MainWindow::optionsButton, &app::MainWindow::optionsAction, &app::MainWindow::trayOptionsItem,
     "KTVR - Options", false, nullptr, "Idle...",
     [](app::MainWindow&) { options::OptionsWindow().Check1->setChecked(true); },
     [](QWidget* modal, app::MainWindow&) {
         auto* w = qobject_cast<options::OptionsDialog*>(modal);
         ASSERT_EQ(w, &options::OptionsWindow());
         EXPECT_TRUE(w->Check1->isChecked());
         EXPECT_EQ(w->focusWidget(), w->Command1);
         EXPECT_EQ(tabOrder(w->Command1, 9),
                   (QList<QWidget*>{w->Command1, w->Check1, w->Check2, w->Command2, w->Command3, w->Command4, w->Check3,
                                    w->Text1, w->Command1}));
         w->Command1->click();
     }},
    {"Reports", &app::MainWindow::reportsButton, &app::MainWindow::reportsAction, &app::MainWindow::trayReportsItem,
     "KTVR - Reports", true, nullptr, nullptr, nullptr,
     [](QWidget* modal, app::MainWindow&) {
         auto* w = qobject_cast<reports::ReportsDialog*>(modal);
         ASSERT_NE(w, nullptr);
         EXPECT_TRUE(w->Check1->isChecked() && !w->Check2->isChecked());
         EXPECT_EQ(w->Text1->text(), QStringLiteral("report"));
     }},
    {"Update", &app::MainWindow::updateButton, &app::MainWindow::updateAction, &app::MainWindow::trayUpdateItem,
     "KTVR - Check For Update", true, nullptr, nullptr, nullptr,
     [](QWidget* modal, app::MainWindow&) {
         auto* w = qobject_cast<update::UpdateDialog*>(modal);
         ASSERT_NE(w, nullptr);
         EXPECT_EQ(w->Label3->text(), QStringLiteral("1.1"));
         EXPECT_EQ(w->Label4->text(), QStringLiteral("Currently Availabe Version:"));
         EXPECT_TRUE(w->Label5->text().isEmpty() && w->Label6->text().isEmpty() && w->Label7->text().isEmpty());
         EXPECT_FALSE(w->ProgressBar1->isVisible());
         EXPECT_FALSE(w->Command3->isVisible());
         EXPECT_FALSE(w->Timer1->isEnabled());
         EXPECT_TRUE(w->Timer2->isEnabled());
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
