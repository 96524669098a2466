#pragma once
// A spoken text shown as well, as one line: for whoever cannot hear it (no
// sound device, a muted or remote session, a user who is deaf). The line
// shows the text at once, keeps it for a few seconds and then empties; a
// later text takes its place and has its own few seconds.
#include <QObject>
#include <QString>

class QLabel;

namespace platform {
class Timer;
}

namespace lock {

class SpokenCaption : public QObject {
    Q_OBJECT
public:
    static constexpr int kShownMs = 5000;

    // `line` is the window's own label, placed and painted by the window;
    // it is hidden until a text comes.
    explicit SpokenCaption(QLabel* line, int shownMs = kShownMs);

    void show(const QString& text);
    // The text shown, empty once its seconds are over.
    QString text() const;

private:
    void expire();

    QLabel* line_;
    platform::Timer* timer_;
};

}  // namespace lock
