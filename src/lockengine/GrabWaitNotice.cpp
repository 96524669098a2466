#include "lockengine/GrabWaitNotice.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

#include "lockengine/Monitors.h"

namespace platform {

const char* GrabWaitText(bool keyboardHeld, bool pointerHeld) {
    return keyboardHeld && !pointerHeld ? "Waiting for the mouse..." : "Waiting for the keyboard...";
}

GrabWaitNotice::GrabWaitNotice() = default;
GrabWaitNotice::~GrabWaitNotice() = default;

void GrabWaitNotice::show(const char* text) {
    const QString words = QString::fromLatin1(text);
    if (window_ && window_->text() == words) return;
    if (!window_) {
        // Outside the window manager's reach, as the menu or the program
        // holding the input may be: it shows over them without a manager
        // and without taking the focus from anyone.
        window_ = std::make_unique<QLabel>();
        window_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        window_->setAttribute(Qt::WA_ShowWithoutActivating);
        window_->setWindowTitle(QStringLiteral("KTVR - Waiting"));
        // Black on white in a thin frame: no colour of the lock screen.
        QPalette colours = window_->palette();
        colours.setColor(QPalette::Window, Qt::white);
        colours.setColor(QPalette::WindowText, Qt::black);
        window_->setPalette(colours);
        window_->setAutoFillBackground(true);
        window_->setFrameStyle(QFrame::Box | QFrame::Plain);
        window_->setLineWidth(1);
        window_->setMargin(16);
        QFont font = window_->font();
        font.setPointSizeF(14);
        window_->setFont(font);
        window_->setAlignment(Qt::AlignCenter);
    }
    window_->setText(words);
    window_->adjustSize();
    MonitorService& m = monitors();
    const QRect monitor = layoutMonitor(m.monitors(), m.pointer());
    if (!monitor.isEmpty()) {
        QRect place = window_->rect();
        place.moveCenter(monitor.center());
        window_->move(place.topLeft());
    }
    window_->show();
    window_->raise();
}

}  // namespace platform
