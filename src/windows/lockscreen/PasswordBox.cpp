#include "windows/lockscreen/PasswordBox.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <algorithm>

namespace lock {

PasswordBox::PasswordBox(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setMaxLength(kLongest);
    setContextMenuPolicy(Qt::NoContextMenu);  // no menu can open over the lock
    setAcceptDrops(false);
    // No input method: its text being composed would be drawn in clear
    // inside the box. Set after the echo mode, which sets it anew.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { countChange(text.size()); });
}

void PasswordBox::countChange(qsizetype length) {
    // A change adds to the undo history at most a mark of the selection, a
    // separator, one entry for each character put in and one for each taken
    // away. A key puts in at most its own text, so what it took away follows
    // from the lengths; a change made otherwise is counted at its most.
    if (keyText_ >= 0) {
        const qsizetype in = std::min(keyText_, length);
        const qsizetype out = std::max<qsizetype>(0, lastLength_ - length + in);
        historyEntries_ += 3 + in + out;
    } else {
        historyEntries_ += 3 + lastLength_ + length;
    }
    lastLength_ = length;
}

bool PasswordBox::isPaste(const QKeyEvent* key) {
    // Shift+Insert is named on its own: not every platform lists it as paste.
    const bool shiftInsert = key->key() == Qt::Key_Insert && (key->modifiers() & Qt::ShiftModifier);
    return key->matches(QKeySequence::Paste) || shiftInsert || key->key() == Qt::Key_Paste;
}

void PasswordBox::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (isPaste(event)) return;
    // A full box takes nothing more: the key is dropped here, at the cost of
    // a look at the lengths, whatever was typed before it.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && text().size() >= maxLength() && !hasSelectedText()) return;
    keyText_ = typed.size();
    QLineEdit::keyPressEvent(event);
    keyText_ = -1;
}

void PasswordBox::inputMethodEvent(QInputMethodEvent* event) {
    // Refused whole: neither the text being composed nor the text committed
    // reaches the box.
    event->accept();
}

QVariant PasswordBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled) return false;
    if (query == Qt::ImHints) return int(inputMethodHints());
    return QLineEdit::inputMethodQuery(query);
}

// The middle button pastes the selection on X11: none of its clicks reaches
// the box.
void PasswordBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) event->accept();
    else QLineEdit::mousePressEvent(event);
}

void PasswordBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) event->accept();
    else QLineEdit::mouseReleaseEvent(event);
}

void PasswordBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) event->accept();
    else QLineEdit::mouseDoubleClickEvent(event);
}

void PasswordBox::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void PasswordBox::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }

void PasswordBox::dragMoveEvent(QDragMoveEvent* event) { event->ignore(); }

void PasswordBox::dropEvent(QDropEvent* event) { event->ignore(); }

}  // namespace lock
