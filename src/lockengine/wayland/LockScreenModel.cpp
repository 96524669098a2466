#include "lockengine/wayland/LockScreenModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>
#include <QWidget>

namespace platform {
namespace {

using keeper::wayland::Box;
using keeper::wayland::Colour;
using keeper::wayland::ScreenItem;
using keeper::wayland::ScreenModel;

Colour ColourOf(const QColor& c) {
    return Colour{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())};
}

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

// A control as drawn: `place` is its rectangle in the design, `edge` the
// band it makes. False for a widget with nothing of its own to show.
bool Describe(QWidget* w, const QRect& place, ScreenItem::Edge edge, ScreenItem* out) {
    ScreenItem item;
    item.box = Box{place.x(), place.y(), place.width(), place.height()};
    item.edge = edge;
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
        // Drawn as plain text: a box's title and prompt come as rich text.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        item.text = (rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text()).toStdString();
        item.align = AlignOf(label->alignment());
        item.wrap = label->wordWrap() || rich;
        if (item.text.empty() && !item.filled) return false;  // a picture, or nothing
    } else if (!item.filled) {
        return false;
    }
    *out = std::move(item);
    return true;
}

}  // namespace

BoxOverLock BoxOver(const QWidget& lockScreen) {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == &lockScreen || !box->isVisible()) return {};
    const QSize design = lockScreen.size();
    return {box, QPoint((design.width() - box->width()) / 2, (design.height() - box->height()) / 2)};
}

ScreenModel DescribeLockScreen(const QWidget& lockScreen) {
    ScreenModel model;
    model.background = ColourOf(lockScreen.palette().color(QPalette::Window));
    ScreenItem item;
    for (QObject* child : lockScreen.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isHidden() || w->isWindow()) continue;
        if (Describe(w, w->geometry(), EdgeOf(w->geometry(), lockScreen.size()), &item))
            model.items.push_back(std::move(item));
    }
    const BoxOverLock over = BoxOver(lockScreen);
    if (!over.window) return model;
    // The box: a navy border around its own background, then its controls.
    const QRect frame(over.origin, over.window->size());
    ScreenItem border;
    border.box = Box{frame.x() - 2, frame.y() - 2, frame.width() + 4, frame.height() + 4};
    border.background = Colour{0x00, 0x00, 0x80};
    border.filled = true;
    model.items.push_back(border);
    ScreenItem face;
    face.box = Box{frame.x(), frame.y(), frame.width(), frame.height()};
    face.background = ColourOf(over.window->palette().color(QPalette::Window));
    face.filled = true;
    model.items.push_back(face);
    for (QWidget* w : over.window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(over.window)) continue;
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w)) continue;
        const QRect place(w->mapTo(over.window, QPoint(0, 0)) + over.origin, w->size());
        if (Describe(w, place, ScreenItem::Edge::None, &item)) {
            item.filled = false;  // over the box's own face
            model.items.push_back(std::move(item));
        }
    }
    return model;
}

}  // namespace platform
