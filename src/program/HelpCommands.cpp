// The main window's help commands: the help file (F1 and the tray popup's
// item) and the maker's web site.
#include "program/MainWindow.h"
#include "services/desktop/OpenDocument.h"
#include "windows/common/SoundCue.h"
#include "services/guard/Steps.h"
#include "services/settings/ProgramFolder.h"

namespace app {

using guard::Step;

namespace {
void OpenHelpFile() {
    Step([] { SoundCue(); });
    Step([] { OpenDocument(platform::programFile(QStringLiteral("help.txt"))); });
}
}  // namespace

void MainWindow::hlp_txt_Click() { OpenHelpFile(); }

void MainWindow::pop_hlp_file_Click() { OpenHelpFile(); }

void MainWindow::hlp_web_Click() {
    Step([] { SoundCue(); });
    if (guard::StepTest([] { return AskToOpenWebSite(); })) Step([] { OpenDocument(WebSiteAddress()); });
}

}  // namespace app
