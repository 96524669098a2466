/*
 * Creates the one options window on demand and loads it before handing it out, so readers such as
 * SoundEffectsChecked() find stored values even if the user never opened it.
 */
#include "options/OptionsState.h"

#include <QCheckBox>
#include <QPointer>

#include "app/Form1.h"
#include "options/Form4.h"

namespace options {
namespace {
// Turns null by itself when the window is deleted, which makes the next use create a new one.
QPointer<Form4> g_window;
}  // namespace

Form4& OptionsWindow() {
    if (!g_window) {
        g_window = new Form4(app::Form1::instance());
        g_window->Form_Load();
    }
    return *g_window;
}

bool OptionsWindowExists() { return !g_window.isNull(); }

void OptionsWindowClosing(Form4* window) {
    // The comparison keeps a late call for an old window from dropping its successor.
    if (g_window == window) g_window = nullptr;
}

bool SoundEffectsChecked() { return OptionsWindow().Check3->isChecked(); }

}  // namespace options
