#include "lockengine/wayland/LockScreenModel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace platform {
namespace {

using keeper::wayland::Box;
using keeper::wayland::Colour;
using keeper::wayland::ScreenItem;
using keeper::wayland::ScreenModel;

Colour ColourOf(const QColor& c) { return Colour{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}; }

ScreenItem::Align AlignOf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return ScreenItem::Align::Centre;
    if (a & Qt::AlignRight) return ScreenItem::Align::Right;
    return ScreenItem::Align::Left;
}

// A control touching an edge of the window and running its whole length (a
// side band runs most of the height, between the top and bottom bands) is a
// band along that edge.
ScreenItem::Edge EdgeOf(const QRect& r, const QSize& window) {
    const bool fullWidth = r.left() <= 0 && r.right() >= window.width() - 1;
    if (fullWidth && r.top() <= 0) return ScreenItem::Edge::Top;
    if (fullWidth && r.bottom() >= window.height() - 1) return ScreenItem::Edge::Bottom;
    const bool tall = r.height() > window.height() / 2;
    if (tall && r.left() <= 0) return ScreenItem::Edge::Left;
    if (tall && r.right() >= window.width() - 1) return ScreenItem::Edge::Right;
    return ScreenItem::Edge::None;
}

}  // namespace

ScreenModel DescribeLockScreen(const QWidget& lockScreen) {
    ScreenModel model;
    model.background = ColourOf(lockScreen.palette().color(QPalette::Window));
    for (QObject* child : lockScreen.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isHidden() || w->isWindow()) continue;
        ScreenItem item;
        const QRect g = w->geometry();
        item.box = Box{g.x(), g.y(), g.width(), g.height()};
        item.edge = EdgeOf(g, lockScreen.size());
        item.foreground = ColourOf(w->palette().color(QPalette::WindowText));
        item.background = ColourOf(w->palette().color(QPalette::Window));
        item.filled = w->autoFillBackground();
        item.points = w->font().pointSizeF() > 0 ? w->font().pointSizeF() : 10;
        item.bold = w->font().bold();
        item.enabled = w->isEnabled();
        if (auto* field = qobject_cast<QLineEdit*>(w)) {
            item.kind = ScreenItem::Kind::Field;
            item.text = field->displayText().toStdString();
            item.align = AlignOf(field->alignment());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            item.kind = ScreenItem::Kind::Button;
            item.text = button->text().remove(QLatin1Char('&')).toStdString();
            item.align = ScreenItem::Align::Centre;
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            item.text = label->text().toStdString();
            item.align = AlignOf(label->alignment());
            item.wrap = label->wordWrap();
        } else if (!item.filled) {
            continue;  // nothing of its own to show
        }
        model.items.push_back(std::move(item));
    }
    return model;
}

}  // namespace platform
