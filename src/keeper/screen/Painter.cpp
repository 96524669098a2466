#include "keeper/screen/Painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace keeper::screen {
namespace {

void SetColour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void Fill(cairo_t* cr, const Box& b, Colour c) {
    SetColour(cr, c);
    cairo_rectangle(cr, b.left, b.top, b.width, b.height);
    cairo_fill(cr);
}

// A frame one pixel (times the scale) wide: `light` on the top and left,
// `dark` on the bottom and right.
void Frame(cairo_t* cr, const Box& b, int w, Colour light, Colour dark) {
    Fill(cr, Box{b.left, b.top, b.width, w}, light);
    Fill(cr, Box{b.left, b.top, w, b.height}, light);
    Fill(cr, Box{b.left, b.top + b.height - w, b.width, w}, dark);
    Fill(cr, Box{b.left + b.width - w, b.top, w, b.height}, dark);
}

// Grey text, as a disabled control's.
constexpr Colour kDisabledText{0x80, 0x80, 0x80};

// The item's text inside `box`, `inset` in from its sides: at the left, in
// the middle or at the right as the item says (a button's in the middle),
// wrapped at the box's width where the item wraps, centred up and down.
void Text(cairo_t* cr, const ScreenItem& item, const Box& box, const Placement& placement, int inset) {
    if (item.text.empty()) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Points at 96 pixels an inch, as the program's windows have them.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96);
    pango_cairo_update_layout(cr, layout);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_size(font, int(placement.points(item.points) * PANGO_SCALE));
    if (item.bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, item.text.data(), int(item.text.size()));
    const ScreenItem::Align align = item.kind == ScreenItem::Kind::Button ? ScreenItem::Align::Centre : item.align;
    const int room = box.width - 2 * inset;
    if (item.wrap && room > 0) {
        pango_layout_set_width(layout, room * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, align == ScreenItem::Align::Centre  ? PANGO_ALIGN_CENTER
                                           : align == ScreenItem::Align::Right ? PANGO_ALIGN_RIGHT
                                                                               : PANGO_ALIGN_LEFT);
    }
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    int x = box.left + inset;
    if (item.wrap && room > 0) width = room;
    else if (align == ScreenItem::Align::Centre) x = box.left + (box.width - width) / 2;
    else if (align == ScreenItem::Align::Right) x = box.left + box.width - inset - width;
    const int y = box.top + (box.height - height) / 2;
    // The words stay within their box.
    cairo_save(cr);
    if (item.kind != ScreenItem::Kind::Text) {
        cairo_rectangle(cr, box.left, box.top, box.width, box.height);
        cairo_clip(cr);
    }
    SetColour(cr, item.enabled ? item.foreground : kDisabledText);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

}  // namespace

void Paint(cairo_t* cr, const ScreenModel& model, const Placement& placement) {
    Fill(cr, Box{0, 0, placement.bufferWidth(), placement.bufferHeight()}, model.background);
    const int line = placement.outputScale();
    for (const ScreenItem& item : model.items) {
        const Box box = placement.place(item);
        switch (item.kind) {
            case ScreenItem::Kind::Text:
                // Its whole box, as a control that fills its background.
                if (item.filled) Fill(cr, box, item.background);
                Text(cr, item, box, placement, 0);
                break;
            case ScreenItem::Kind::Field:
                Fill(cr, box, Colour{0xFF, 0xFF, 0xFF});
                Frame(cr, box, line, Colour{0x80, 0x80, 0x80}, Colour{0xE0, 0xE0, 0xE0});
                Text(cr, item, box, placement, 4 * line);
                break;
            case ScreenItem::Kind::Button:
                Fill(cr, box, Colour{0xC0, 0xC0, 0xC0});
                Frame(cr, box, line, Colour{0xFF, 0xFF, 0xFF}, Colour{0x40, 0x40, 0x40});
                Text(cr, item, box, placement, 0);
                break;
        }
    }
}

void Paint(std::uint8_t* pixels, int stride, const ScreenModel& model, const Placement& placement) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, placement.bufferWidth(),
                                                                   placement.bufferHeight(), stride);
    cairo_t* cr = cairo_create(surface);
    Paint(cr, model, placement);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

}  // namespace keeper::screen
