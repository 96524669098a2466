/*
 * Keeps one guarded pointer to the options window and makes the window on demand, so even
 * SoundEffectsChecked() may create it.
 */
#include "windows/options/OptionsState.h"

#include <QCheckBox>
#include <QPointer>

#include "windows/options/OptionsDialog.h"

namespace options {
namespace {
QPointer<OptionsDialog> g_window;
OptionsWindowMaker g_maker;
}  // namespace

OptionsDialog& OptionsWindow() {
    if (!g_window) {
        g_window = g_maker ? g_maker() : new OptionsDialog();
        g_window->Form_Load();
    }
    return *g_window;
}

void SetOptionsWindowMaker(OptionsWindowMaker maker) { g_maker = std::move(maker); }

bool OptionsWindowExists() { return !g_window.isNull(); }

// Another window than the current one is ignored, so a late call cannot drop its successor.
void OptionsWindowClosing(OptionsDialog* window) {
    if (g_window == window) g_window = nullptr;
}

bool SoundEffectsChecked() { return OptionsWindow().Check3->isChecked(); }

}  // namespace options
