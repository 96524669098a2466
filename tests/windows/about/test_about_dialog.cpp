// The About box: its closing paths and the status line, the link, and finding
// and starting the system information program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QAction>

#include "LoadedMainFixture.h"
#include "windows/about/AboutDialog.h"
#include "program/MainWindow.h"
#include "services/desktop/OpenDocument.h"
#include "services/guard/Steps.h"
#include "services/desktop/SystemInformation.h"
#include "ScopedEnv.h"

using namespace testing_support;
using about::AboutDialog;

namespace {

const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// The main window loaded with Sound Effects on.
class About : public LoadedMainFixture {
protected:
    // The settings text is handed to the base fixture, so it is in place before the main window is
    // loaded from it.
    About() : LoadedMainFixture(QStringLiteral("[KTVR]\nXtimepass=30\nXchk3=True\n")) {}
    void SetUp() override {
        // The base class builds the window and the fakes first. Whatever sound loading gave is
        // then dropped, so a test counts only the cues it causes itself.
        LoadedMainFixture::SetUp();
        sound.played.clear();
    }
    // Opens the About box with `open`, runs `inside` in it, and returns what
    // the status line said while it was up.
    QString withAboutBox(const std::function<void()>& open, const std::function<void(AboutDialog*)>& inside) {
        QString status;
        // This has to be arranged before `open` runs: a modal box holds the caller until it
        // closes, so the checks and the closing must happen from within.
        auto ran = whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<AboutDialog*>(modal);
            // A failed ASSERT leaves only this lambda, not the test, and it compiles only because
            // the lambda returns void.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->parentWidget(), main.get());
            // Read while the box is up, since the line goes back to "Idle..." once it closes.
            status = main->statusLine->text();
            inside(box);
        });
        open();
        // Without this, an `open` that brought up no box would skip `inside` and all its checks
        // unnoticed.
        EXPECT_TRUE(*ran);
        return status;
    }
};

TEST_F(About, EveryWayOfClosingLeavesIdleButOnlyTheButtonGivesTheCue) {
    struct Way {
        const char* name;
        std::function<void(AboutDialog*)> close;
        // Sounds expected from the closing alone.
        int cues;
    };
    const Way ways[] = {
        {"OK", [](AboutDialog* b) { b->okButton->click(); }, 1},
        {"Enter", [](AboutDialog* b) { QTest::keyClick(b, Qt::Key_Return); }, 1},
        {"Escape", [](AboutDialog* b) { QTest::keyClick(b, Qt::Key_Escape); }, 1},
        {"CloseBox", [](AboutDialog* b) { b->close(); }, 0},
    };
    // The button, the menu action and the tray item must behave alike, so each is tried with all
    // four ways of closing: twelve runs.
    const std::function<void()> opens[] = {[&] { main->aboutButton->click(); }, [&] { main->aboutAction->trigger(); },
                                           [&] { main->trayAboutItem->trigger(); }};
    for (const auto& open : opens)
        for (const Way& way : ways) {
            sound.played.clear();
            bool closed = false;
            const QString during = withAboutBox(open, [&](AboutDialog* box) {
                // Cleared again with the box up, so a sound made by opening it is not counted in
                // `way.cues`.
                sound.played.clear();
                way.close(box);
                // Visibility is read here because the pointer is only known to be good while the
                // box is being handled.
                closed = !box->isVisible();
            });
            EXPECT_EQ(during, QStringLiteral("Launching 'About' Screen...")) << way.name;
            EXPECT_TRUE(closed) << way.name;
            EXPECT_EQ(sound.played.size(), way.cues) << way.name;
            EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle...")) << way.name;
        }
}

TEST_F(About, ShowsEditionVersionBuildAndTheWebSite) {
    AboutDialog box(main.get());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About KTVR"));
    EXPECT_EQ(box.edition->text(), QStringLiteral("Standard Edition"));
    EXPECT_EQ(box.version->text(), QStringLiteral("1.1"));
    EXPECT_EQ(box.build->text(), QStringLiteral("Build #1200"));
    EXPECT_EQ(box.webSiteLink->text(), app::WebSiteAddress());
    // The line above only shows that the link and the program agree; this one pins the scheme of
    // the address itself.
    EXPECT_TRUE(app::WebSiteAddress().startsWith(QStringLiteral("https://")));
}

TEST_F(About, TheLinkAsksFirstAndOpensTheSiteOnOk) {
    AboutDialog box(main.get());
    box.show();
    auto clickLink = [&] { QTest::mouseClick(box.webSiteLink, Qt::LeftButton, {}, box.webSiteLink->rect().center()); };
    // One answer is set for two clicks: the first box gets Cancel, the second falls back to OK.
    boxes.answer(platform::AnswerCancel);
    clickLink();
    EXPECT_TRUE(shell.opened.isEmpty());
    clickLink();  // unanswered: OK
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].prompt,
              QStringLiteral("You must be connected to the Internet in order to view this site. Choose 'OK' to open "
                             "your default browser to the web site."));
    EXPECT_EQ(boxes.shown[0].style, platform::OkCancel);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
    // Two clicks but one document: only the confirmed click reached the desktop.
    EXPECT_EQ(shell.documents(), QStringList{app::WebSiteAddress()});
    EXPECT_TRUE(sound.played.isEmpty());
}

TEST_F(About, StartingSystemInformationStartsTheProgramFoundOrSaysItIsUnavailable) {
    struct Case {
        const char* name;
        QString program;  // what the desktop has; empty: none
        bool startSucceeds;
        bool unavailable;
    };
    // "None" keeps `startSucceeds` true, so its message can come only from the missing program,
    // not from a failed start.
    const Case cases[] = {
        {"Found", QStringLiteral("/opt/tools/hardinfo"), true, false},
        {"FoundButFailsToStart", QStringLiteral("/opt/tools/hardinfo"), false, true},
        {"None", QString(), true, true},
    };
    for (const Case& c : cases) {
        // The fakes outlive each round, so the records of the last case would otherwise count in
        // this one.
        shell.started.clear();
        boxes.shown.clear();
        systemInformation.program = c.program;
        shell.startSucceeds = c.startSucceeds;
        AboutDialog box(main.get());
        box.startSystemInformation();
        // The fake records the attempt, so a program that fails to start is still listed; with
        // none found, nothing may be tried.
        EXPECT_EQ(shell.started, c.program.isEmpty() ? QStringList() : QStringList{c.program}) << c.name;
        if (c.unavailable) {
            // ASSERT rather than EXPECT, because the lines below index `shown[0]`.
            ASSERT_EQ(boxes.shown.size(), 1) << c.name;
            EXPECT_EQ(boxes.shown[0].prompt, kUnavailable);
            EXPECT_EQ(boxes.shown[0].style, platform::OkOnly);
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("ktvr"));
        } else {
            EXPECT_TRUE(boxes.shown.isEmpty()) << c.name;
        }
    }
}

TEST_F(About, SystemInfoButtonGivesTheCueAndStartsTheProgram) {
    systemInformation.program = QStringLiteral("/usr/bin/kinfocenter");
    AboutDialog box(main.get());
    box.systemInfoButton->click();
    // The one cue comes from the click.
    EXPECT_EQ(sound.played.size(), 1);
    EXPECT_EQ(shell.started, QStringList{QStringLiteral("/usr/bin/kinfocenter")});
}

// The desktop's own answer: the first system information program on the
// PATH, looked up again at each question.
TEST(DesktopSystemInformation, IsTheFirstProgramOfTheListOnThePath) {
    QTemporaryDir bin;
    auto install = [&](const char* name) {
        QFile f(bin.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        // A PATH search passes over files without the execute bit.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // The whole PATH becomes this one empty directory, so programs installed on the machine
    // running the test cannot be found.
    const testing_support::ScopedEnv path("PATH", bin.path().toLocal8Bit());
    EXPECT_TRUE(platform::systemInformation().programPath().isEmpty());
    // The later choice is installed first, so picking kinfocenter shows that the order of
    // installing does not decide. The empty answer above must not have been remembered either.
    install("xfce4-taskmanager");
    install("kinfocenter");
    EXPECT_EQ(platform::systemInformation().programPath(), bin.filePath(QStringLiteral("kinfocenter")));
}

}  // namespace
