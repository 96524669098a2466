#include "windows/common/WindowFrame.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace ui {
namespace {

// Takes back the window states the window's frame does not allow, once the
// window manager has finished setting them.
class StateKeeper final : public QObject {
public:
    StateKeeper(QWidget* window, Qt::WindowStates allowed) : QObject(window), window_(window), allowed_(allowed) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::WindowStateChange && (window_->windowState() & ~allowed_))
            QTimer::singleShot(0, this, [this] { restore(); });
        return false;
    }

private:
    void restore() {
        const Qt::WindowStates unwanted = window_->windowState() & ~allowed_;
        if (!unwanted || !window_->isVisible()) return;
        window_->setWindowState(window_->windowState() & allowed_);
        // A minimised window is unmapped: show it again, in front.
        if (unwanted & Qt::WindowMinimized) {
            window_->show();
            window_->raise();
            window_->activateWindow();
        }
    }

    QWidget* window_;
    Qt::WindowStates allowed_;
};

}  // namespace

void SetFrame(QWidget* window, const QString& caption, TitleButtons buttons) {
    window->setWindowTitle(caption);
    // Customised: Qt then writes exactly these buttons into the Motif hints,
    // which window managers read for the buttons to draw.
    Qt::WindowFlags flags = window->windowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    Qt::WindowStates allowed = Qt::WindowActive;
    if (buttons == TitleButtons::MinimiseAndClose) {
        flags |= Qt::WindowMinimizeButtonHint;
        allowed |= Qt::WindowMinimized;
    }
    window->setWindowFlags(flags);
    new StateKeeper(window, allowed);
}

void FixToLayoutSize(QWidget* window) {
    if (QLayout* layout = window->layout()) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->activate();
    } else {
        window->setFixedSize(window->sizeHint().expandedTo(window->size()));
    }
}

}  // namespace ui
