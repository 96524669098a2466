// The main window's help commands: the help file (F1 and the tray popup's
// item) and the maker's web site.
#include "program/MainWindow.h"
#include "services/desktop/OpenDocument.h"
#include "windows/common/SoundCue.h"
#include "services/guard/Steps.h"
#include "services/settings/ProgramFolder.h"

namespace app {

using guard::Step;

void MainWindow::helpFileClicked() {
    Step([] { SoundCue(); });
    Step([] { OpenDocument(platform::programFile(QStringLiteral("help.txt"))); });
}

// The maker's web site, after the user has agreed to open it.
void MainWindow::webSiteClicked() {
    Step([] { SoundCue(); });
    if (guard::StepTest([] { return AskToOpenWebSite(); })) Step([] { OpenDocument(WebSiteAddress()); });
}

}  // namespace app
