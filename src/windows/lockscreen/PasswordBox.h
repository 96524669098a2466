#pragma once
// The lock screen's password box: it shows dots and takes typed keys only.
// Nothing the session holds can be put into it (no paste by any key or by
// the middle button, no drop, no input method), it holds at most kLongest
// characters, and a key past that is dropped before the box does any work.
#include <QLineEdit>

namespace lock {

class PasswordBox : public QLineEdit {
    Q_OBJECT
public:
    // The longest text the box holds: one more than the longest password
    // that can be stored, so that a longer entry is never cut down to one
    // that matches, and far below the room the box's text is given.
    static constexpr int kLongest = 256;

    explicit PasswordBox(QWidget* parent = nullptr);

    // At most how many entries the box's undo history has had since it was
    // last emptied: what a wipe has to write over.
    qsizetype historyEntries() const { return historyEntries_; }
    // The history has been written over and emptied.
    void historyWiped() { historyEntries_ = 0; }

    // Whether a key would put something from outside the keyboard into the
    // box (paste by any of its keys).
    static bool isPaste(const QKeyEvent* key);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void countChange(qsizetype length);

    // How many characters the key being handled may put in; -1 outside a key.
    qsizetype keyText_ = -1;
    qsizetype historyEntries_ = 0;
    qsizetype lastLength_ = 0;
};

}  // namespace lock
