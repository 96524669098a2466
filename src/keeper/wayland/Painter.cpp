/*
 * Turns a screen model into pixels in the caller's memory: the background first, then the items in
 * the model's order, so that a later item covers an earlier one where they overlap. Each item's
 * box goes through Placement before it is drawn, so the helpers work in buffer pixels alone.
 * Fields and buttons are built from filled rectangles, with their text laid out by pango on top.
 */
#include "keeper/wayland/Painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace keeper::wayland {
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
    // The dark sides are filled after the light ones, so they take the top right and bottom left
    // corners.
    Fill(cr, Box{b.left, b.top, b.width, w}, light);
    Fill(cr, Box{b.left, b.top, w, b.height}, light);
    Fill(cr, Box{b.left, b.top + b.height - w, b.width, w}, dark);
    Fill(cr, Box{b.left + b.width - w, b.top, w, b.height}, dark);
}

// The item's text inside `box`: centred, or at the left after `inset`.
void Text(cairo_t* cr, const ScreenItem& item, const Box& box, const Placement& placement, bool centred, int inset) {
    if (item.text.empty()) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Points at 96 pixels an inch, as the program's windows have them.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96);
    pango_cairo_update_layout(cr, layout);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    // Pango counts sizes in 1/PANGO_SCALE of a point: 10 design points, unshrunk on an output of
    // scale 2, are 20 points, or 20480 units.
    pango_font_description_set_size(font, int(placement.points(item.points) * PANGO_SCALE));
    if (item.bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description.
    pango_font_description_free(font);
    pango_layout_set_text(layout, item.text.data(), int(item.text.size()));
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    // No wrap width is set, so centred text wider than its box sticks out equally on both sides:
    // 120 in a box of 100 starts 10 to the left of it.
    const int x = centred ? box.left + (box.width - width) / 2 : box.left + inset;
    const int y = box.top + (box.height - height) / 2;
    if (item.kind == ScreenItem::Kind::Text && item.filled) Fill(cr, Box{x, y, width, height}, item.background);
    SetColour(cr, item.foreground);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace

void Paint(std::uint8_t* pixels, int stride, const ScreenModel& model, const Placement& placement) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, placement.bufferWidth(),
                                                                   placement.bufferHeight(), stride);
    cairo_t* cr = cairo_create(surface);
    Fill(cr, Box{0, 0, placement.bufferWidth(), placement.bufferHeight()}, model.background);
    const int line = placement.outputScale();
    for (const ScreenItem& item : model.items) {
        const Box box = placement.place(item.box);
        switch (item.kind) {
            case ScreenItem::Kind::Text: Text(cr, item, box, placement, true, 0); break;
            case ScreenItem::Kind::Field:
                Fill(cr, box, Colour{0xFF, 0xFF, 0xFF});
                Frame(cr, box, line, Colour{0x80, 0x80, 0x80}, Colour{0xE0, 0xE0, 0xE0});
                Text(cr, item, box, placement, false, 4 * line);
                break;
            case ScreenItem::Kind::Button:
                Fill(cr, box, Colour{0xC0, 0xC0, 0xC0});
                Frame(cr, box, line, Colour{0xFF, 0xFF, 0xFF}, Colour{0x40, 0x40, 0x40});
                Text(cr, item, box, placement, true, 0);
                break;
        }
    }
    cairo_destroy(cr);
    // Cairo may hold drawing back; the flush puts it into `pixels` before the caller unmaps or
    // hands on that memory.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

}  // namespace keeper::wayland
