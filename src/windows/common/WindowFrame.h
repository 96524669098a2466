#pragma once
// The frame the desktop draws around each of the program's windows: the
// caption, exactly as given, and only the title-bar buttons the window is
// designed with. One place decides it, so that every window tells the window
// manager the same way.
#include <QString>

class QWidget;

namespace ui {

enum class TitleButtons {
    Close,            // the small windows and the message boxes
    MinimiseAndClose  // the main window
};

// Sets the caption and the title-bar buttons. No window of the program can be
// maximised or made full screen, and only one with a minimise box can be
// minimised: a window manager that offers those anyway (openbox offers
// minimise on every dialog) sees the window come straight back.
void SetFrame(QWidget* window, const QString& caption, TitleButtons buttons);

// Fixes the window at the size its layout asks for, so that the window
// manager offers neither resizing nor maximising. Call once the contents are
// built; the size follows later changes of the layout (a menu bar's font).
void FixToLayoutSize(QWidget* window);

}  // namespace ui
