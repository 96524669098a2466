#include "windows/common/MessageBoxWindow.h"

#include "lockengine/LockDesktop.h"
#include "lockengine/LockKeeper.h"
#include "lockengine/Monitors.h"
#include "windows/common/WindowFrame.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {

class QtMessageBoxes final : public MessageBoxService {
public:
    int show(const QString& prompt, int style, const QString& title) override {
        // A box before the lock is up, while the keeper still holds keyboard
        // and pointer for a locked start (a stored password that cannot be
        // read, a refused lock): it could never be answered. The keeper lets
        // go first; the start is no lock then. A program the keeper started
        // again into the lock it keeps must not open it: it tells the keeper
        // and ends instead, and the keeper takes the password itself.
        if (!lockDesktop().engaged()) {
            LockKeeper* keeper = LockKeeper::instance();
            if (keeper && LockKeeper::Relaunched()) keeper->refuse(prompt.toLocal8Bit().constData());
            if (keeper && keeper->holding()) keeper->unlocked();
        }
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner) owner = QApplication::activeWindow();
        QMessageBox box(owner);
        // A close box only, whatever the style's default frame.
        ui::SetFrame(&box, title, ui::TitleButtons::Close);
        // Over a lock the window manager has no say: the box stands above the
        // lock screen on its own, as the lock screen does.
        if (lockDesktop().engaged()) {
            box.setWindowFlag(Qt::X11BypassWindowManagerHint, true);
            // Nothing over the lock may open a popup: its grab would end the lock's.
            box.setTextInteractionFlags(Qt::NoTextInteraction);
            box.setContextMenuPolicy(Qt::NoContextMenu);
        }
        box.setText(prompt);
        if (lockDesktop().engaged()) {
            // No title bar over the lock: the title heads the text instead,
            // and a border sets the box off from the lock screen.
            box.setTextFormat(Qt::RichText);
            box.setText(QStringLiteral("<b>%1</b><br><br>%2").arg(title.toHtmlEscaped(), prompt.toHtmlEscaped()));
            box.setStyleSheet(QStringLiteral("QMessageBox { border: 2px solid #000080; }"));
        }
        switch (style & 0x70) {
            case IconCritical: box.setIcon(QMessageBox::Critical); break;
            case IconQuestion: box.setIcon(QMessageBox::Question); break;
            case IconWarning: box.setIcon(QMessageBox::Warning); break;
            case IconInformation: box.setIcon(QMessageBox::Information); break;
            default: box.setIcon(QMessageBox::NoIcon); break;
        }
        struct Button {
            QMessageBox::StandardButton button;
            int answer;
        };
        QList<Button> buttons;
        switch (style & 0x0F) {
            case OkCancel: buttons = {{QMessageBox::Ok, AnswerOk}, {QMessageBox::Cancel, AnswerCancel}}; break;
            case AbortRetryIgnore:
                buttons = {{QMessageBox::Abort, AnswerAbort},
                           {QMessageBox::Retry, AnswerRetry},
                           {QMessageBox::Ignore, AnswerIgnore}};
                break;
            case YesNoCancel:
                buttons = {
                    {QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}, {QMessageBox::Cancel, AnswerCancel}};
                break;
            case YesNo: buttons = {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}}; break;
            case RetryCancel: buttons = {{QMessageBox::Retry, AnswerRetry}, {QMessageBox::Cancel, AnswerCancel}}; break;
            default: buttons = {{QMessageBox::Ok, AnswerOk}}; break;
        }
        QMessageBox::StandardButtons all;
        for (const Button& b : buttons) all |= b.button;
        box.setStandardButtons(all);
        box.setDefaultButton(buttons.first().button);
        if (lockDesktop().engaged()) {
            // The lock screen spans every monitor; centred on it the box could
            // straddle two of them. It goes where the lock's controls go.
            MonitorService& m = monitors();
            const QRect area = layoutMonitor(m.monitors(), m.pointer());
            if (!area.isEmpty()) {
                const QSize size = box.sizeHint();
                box.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
            }
        }
        const int pressed = box.exec();
        for (const Button& b : buttons)
            if (b.button == pressed) return b.answer;
        // Closed without a button (Escape or the close box): the box's cancel answer.
        for (const Button& b : buttons)
            if (b.answer == AnswerCancel || b.answer == AnswerNo) return b.answer;
        return buttons.first().answer;
    }
};

}  // namespace

void InstallMessageBoxWindows() {
    static QtMessageBoxes real;
    setRealMessageBoxes(&real);
}

}  // namespace platform
