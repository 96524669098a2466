// The main window's commands that open the About box: the button, the Help
// menu item and the tray popup's item. The status line announces the box.
#include <QLabel>

#include "about/frmAbout.h"
#include "app/Form1.h"
#include "app/SoundCue.h"
#include "guard/Steps.h"

namespace app {
namespace {

void ShowAboutBox(Form1* owner) {
    using guard::Step;
    Step([] { SoundCue(); });
    Step([owner] { owner->Label3->setText(QStringLiteral("Launching 'About' Screen...")); });
    Step([owner] {
        auto* box = new about::frmAbout(owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->exec();
    });
}

}  // namespace

void Form1::Command5_Click() { ShowAboutBox(this); }

void Form1::hlp_abt_Click() { ShowAboutBox(this); }

void Form1::pop_hlp_abt_Click() { ShowAboutBox(this); }

}  // namespace app
