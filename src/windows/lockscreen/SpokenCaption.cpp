/*
 * Puts each text on a label it was given and lets a timer hide and empty that label again.
 */
#include "windows/lockscreen/SpokenCaption.h"

#include <QLabel>

#include "services/runtime/Timer.h"

namespace lock {

SpokenCaption::SpokenCaption(QLabel* line, int shownMs)
    : QObject(line), line_(line), timer_(platform::newTimer(this, shownMs, false)) {
    line_->hide();
    connect(timer_, &platform::Timer::timeout, this, &SpokenCaption::expire);
}

void SpokenCaption::show(const QString& text) {
    line_->setText(text);
    line_->show();
    // Its own seconds from now, whatever was left of the last text's.
    timer_->setEnabled(false);
    timer_->setEnabled(true);
}

// isHidden() reads the label's own flag, so the text counts as shown even while its window is not
// visible.
QString SpokenCaption::text() const { return line_->isHidden() ? QString() : line_->text(); }

void SpokenCaption::expire() {
    timer_->setEnabled(false);
    line_->hide();
    line_->clear();
}

}  // namespace lock
