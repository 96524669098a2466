#include "lockengine/wayland/LockScreenModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <vector>

namespace platform {
namespace {

using lockengine::screen::Box;
using lockengine::screen::Colour;
using lockengine::screen::ScreenItem;
using lockengine::screen::ScreenModel;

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

// A label in rich text (a box's bold title over its prompt), line by line
// as Qt lays it out in the label: each line a text of its own in its place,
// bold where its words are. The keeper's text engine measures words a pixel
// or two differently from Qt's, so a whole paragraph sent to it wrapped
// could break a line that Qt kept whole; a line sent alone is not wrapped.
void DescribeRichLines(const QLabel& label, const QRect& place, const ScreenItem& like, std::vector<ScreenItem>* out) {
    QTextDocument document;
    document.setDefaultFont(label.font());
    document.setDocumentMargin(0);  // as a label lays out its text
    document.setHtml(label.text());
    const QRect contents = label.contentsRect();
    if (label.wordWrap()) document.setTextWidth(contents.width());
    const int height = int(document.size().height());
    int top = contents.top();
    if (label.alignment() & Qt::AlignVCenter) top += (contents.height() - height) / 2;
    else if (label.alignment() & Qt::AlignBottom) top += contents.height() - height;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QPointF at = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QString words = block.text().mid(line.textStart(), line.textLength());
            words.replace(QChar::LineSeparator, QLatin1Char(' '));
            words = words.trimmed();
            if (words.isEmpty()) continue;
            ScreenItem item = like;
            item.text = words.toStdString();
            item.wrap = false;
            // The weight the line's first words have, where the text sets one.
            for (auto part = block.begin(); !part.atEnd(); ++part) {
                const QTextFragment fragment = part.fragment();
                const QTextCharFormat format = fragment.charFormat();
                const int start = fragment.position() - block.position();
                if (start <= line.textStart() && line.textStart() < start + fragment.length() &&
                    format.hasProperty(QTextFormat::FontWeight))
                    item.bold = format.fontWeight() >= QFont::Bold;
            }
            const QRectF r = line.rect().translated(at);
            item.box = Box{place.x() + contents.x() + int(r.x()), place.y() + top + int(r.y()), contents.width(),
                           int(r.height() + 0.5)};
            out->push_back(std::move(item));
        }
    }
}

// A control as drawn, added to `out`: `place` is its rectangle in the
// design, `edge` the band it makes. Nothing for a widget with nothing of its
// own to show.
void Describe(QWidget* w, const QRect& place, ScreenItem::Edge edge, std::vector<ScreenItem>* out) {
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
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich) {
            if (item.filled) out->push_back(item);  // its background, a text without words
            item.filled = false;
            DescribeRichLines(*label, place, item, out);
            return;
        }
        item.text = label->text().toStdString();
        item.align = AlignOf(label->alignment());
        item.wrap = label->wordWrap();
        if (item.text.empty() && !item.filled) return;  // a picture, or nothing
    } else if (!item.filled) {
        return;
    }
    out->push_back(std::move(item));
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
    for (QObject* child : lockScreen.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isHidden() || w->isWindow()) continue;
        Describe(w, w->geometry(), EdgeOf(w->geometry(), lockScreen.size()), &model.items);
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
        const std::size_t first = model.items.size();
        Describe(w, place, ScreenItem::Edge::None, &model.items);
        for (std::size_t i = first; i < model.items.size(); ++i)
            model.items[i].filled = false;  // over the box's own face
    }
    return model;
}

}  // namespace platform
