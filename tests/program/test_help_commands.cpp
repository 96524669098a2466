// The help file and web site commands, through the shell double.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include "LoadedMainFixture.h"
#include "program/MainWindow.h"
#include "services/desktop/OpenDocument.h"
#include "services/settings/ProgramFolder.h"

using namespace testing_support;

namespace {

class Help : public LoadedMainFixture {
protected:
    Help() : LoadedMainFixture(QStringLiteral("[KTVR]\nXchk3=True\n")) {}
};

TEST_F(Help, HelpFileOpensFromTheProgramsFolderInTheRootFolder) {
    // No help.txt here: the opening is still asked for, and nothing is told.
    main->helpFileAction->trigger();
    main->hide();
    main->trayHelpFileItem->trigger();
    ASSERT_EQ(shell.opened.size(), 2);
    for (const FakeShell::Opened& o : shell.opened) {
        EXPECT_EQ(o.document, platform::programFile(QStringLiteral("help.txt")));
        EXPECT_EQ(o.workingFolder, QStringLiteral("/"));
    }
    EXPECT_EQ(sound.played.size(), 2);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(main->isVisible());  // the popup's item leaves the window hidden
    EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle..."));
    EXPECT_EQ(main->helpFileAction->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(Help, WebSiteAsksFirst) {
    boxes.answer(platform::AnswerCancel);
    main->webSiteAction->trigger();
    EXPECT_TRUE(shell.opened.isEmpty());
    main->webSiteAction->trigger();  // OK
    EXPECT_EQ(shell.documents(), QStringList{app::WebSiteAddress()});
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].prompt,
              QStringLiteral("You must be connected to the Internet in order to view this site. Choose 'OK' to open "
                             "your default browser to the web site."));
    EXPECT_EQ(boxes.shown[1].style, platform::OkCancel);  // no icon
    EXPECT_EQ(boxes.shown[1].title, QStringLiteral("KTVR Alert"));
    EXPECT_EQ(sound.played.size(), 2);
}

}  // namespace
