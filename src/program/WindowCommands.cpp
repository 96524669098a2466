// The commands that open a window over the main window: Password, Options,
// Reports, Update and About. Each gives the sound cue first and returns once
// its window has closed.
#include <QLabel>
#include <QPushButton>

#include "program/MainWindow.h"
#include "services/guard/Steps.h"
#include "windows/about/AboutDialog.h"
#include "windows/common/SoundCue.h"
#include "windows/options/OptionsDialog.h"
#include "windows/password/PasswordDialog.h"
#include "windows/reports/ReportsDialog.h"
#include "windows/update/UpdateDialog.h"

namespace app {

using guard::Step;

// A new window with empty boxes at each opening, gone when it closes.
void MainWindow::passwordClicked() {
    SoundCue();
    auto* window = new password::PasswordDialog(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->exec();
}

// A new window at each opening, showing the running options as they stand
// (unsaved changes included), reporting to the status line; gone when it closes.
void MainWindow::optionsClicked() {
    SoundCue();
    auto* window = new options::OptionsDialog(this);
    connect(window, &options::OptionsDialog::statusText, statusLine, &QLabel::setText);
    window->closeButton->setFocus();
    window->exec();
}

// A new window at each opening, gone when it closes.
void MainWindow::reportsClicked() {
    Step([] { SoundCue(); });
    Step([this] {
        auto* window = new reports::ReportsDialog(this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->exec();
    });
}

// A new window at each opening, gone when it closes. The status line stays
// as it was.
void MainWindow::updateClicked() {
    Step([] { SoundCue(); });
    Step([this] {
        auto* window = new update::UpdateDialog(this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->exec();
    });
}

// The status line announces the box; the box reports its own closing there.
void MainWindow::aboutClicked() {
    Step([] { SoundCue(); });
    Step([this] { statusLine->setText(QStringLiteral("Launching 'About' Screen...")); });
    Step([this] {
        auto* box = new about::AboutDialog(this);
        connect(box, &about::AboutDialog::statusText, statusLine, &QLabel::setText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->exec();
    });
}

}  // namespace app
