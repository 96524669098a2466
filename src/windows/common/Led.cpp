/*
 * Draws a round lamp whose colour is chosen at each paint: the disabled colour goes first, then
 * the value decides. Only a changed value asks for a repaint here; assigning a colour or the
 * border width does not.
 */
#include "windows/common/Led.h"

#include <QPainter>

namespace ui {

Led::Led(QWidget* parent) : QWidget(parent) {}

void Led::setValue(bool on) {
    if (on == value_) return;
    value_ = on;
    update();
}

QColor Led::lampColour() const { return !isEnabled() ? disabledColour : value_ ? onColour : offColour; }

void Led::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF lamp = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A sunken ring of `borderWidth` pixels around the lamp.
    QLinearGradient ring(lamp.topLeft(), lamp.bottomRight());
    ring.setColorAt(0, QColor(128, 128, 128));
    ring.setColorAt(1, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(lamp);
    // Half the border goes on each side: a lamp 16 wide with border 4 is inset by 2, one 8 wide by
    // 1.
    const double inset = qMin<double>(borderWidth, lamp.width() / 4) / 2;
    p.setBrush(lampColour());
    p.drawEllipse(lamp.adjusted(inset, inset, -inset, -inset));
}

}  // namespace ui
