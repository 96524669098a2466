// The main window's help commands: the help file (F1 and the tray popup's
// item) and the maker's web site.
#include "app/Form1.h"
#include "app/OpenDocument.h"
#include "app/SoundCue.h"
#include "guard/Steps.h"
#include "platform/ProgramFolder.h"

namespace app {

using guard::Step;

namespace {
void OpenHelpFile() {
    Step([] { SoundCue(); });
    Step([] { OpenDocument(platform::programFile(QStringLiteral("help.txt"))); });
}
}  // namespace

void Form1::hlp_txt_Click() { OpenHelpFile(); }

void Form1::pop_hlp_file_Click() { OpenHelpFile(); }

void Form1::hlp_web_Click() {
    Step([] { SoundCue(); });
    if (guard::StepTest([] { return AskToOpenWebSite(); })) Step([] { OpenDocument(WebSiteAddress()); });
}

}  // namespace app
