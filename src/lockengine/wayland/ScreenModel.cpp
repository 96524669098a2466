/*
 * Writes the keeper::wayland model as a "screen" message and parses such a message with sscanf.
 * ScreenMessage puts the background first and then one line for each item, testing the length once
 * at the end. ScreenFromMessage walks the same lines and fills a local model that replaces the
 * caller's on success. The types come from this folder's header and are distinct from those in
 * lockengine::screen, though the names match.
 */
#include "lockengine/wayland/ScreenModel.h"

#include <charconv>
#include <cstdio>

namespace keeper::wayland {
namespace {
std::string Hex(Colour c) {
    // Six digits and the terminator fit in eight characters, as each component is one byte: 0, 0,
    // 128 gives "000080".
    char t[8];
    std::snprintf(t, sizeof t, "%02X%02X%02X", c.r, c.g, c.b);
    return t;
}
}  // namespace

std::string ScreenMessage(const ScreenModel& model) {
    std::string m = "screen " + Hex(model.background);
    // These tables are indexed by enum value, so their order must follow the enumerators in the
    // header.
    static const char* kinds[] = {"text", "field", "button"};
    static const char* edges[] = {"none", "top", "bottom", "left", "right"};
    static const char* aligns[] = {"left", "centre", "right"};
    for (const ScreenItem& i : model.items) {
        std::string flags;
        if (i.filled) flags += 'f';
        if (i.bold) flags += 'b';
        if (i.wrap) flags += 'w';
        if (!i.enabled) flags += 'd';
        // Keeps the field from being empty; the reader splits at white space and would take the
        // next field as the flags.
        if (flags.empty()) flags = "-";
        char points[32];
        // to_chars adds no terminator, so one is written at r.ptr before the buffer is appended as
        // a C string. The shortest form of a double takes at most 24 characters, which leaves room
        // for it.
        auto r = std::to_chars(points, points + sizeof points, i.points);
        *r.ptr = '\0';
        std::string text;
        for (char c : i.text) {
            if (c == '\\') text += "\\\\";
            else if (c == '\n') text += "\\n";
            else text += c;
        }
        m += "\nitem " + std::string(kinds[int(i.kind)]) + " " + edges[int(i.edge)] + " " + aligns[int(i.align)] + " " +
             flags + " " + std::to_string(i.box.left) + " " + std::to_string(i.box.top) + " " +
             std::to_string(i.box.width) + " " + std::to_string(i.box.height) + " " + Hex(i.foreground) + " " +
             Hex(i.background) + " " + points + " " + text;
    }
    // A message of exactly kMaxScreenMessage characters is still returned; one more gives an empty
    // string.
    return m.size() > kMaxScreenMessage ? std::string() : m;
}

bool ScreenFromMessage(std::string_view message, ScreenModel* model) {
    // placeholder: loose parse for the program's own tests
    if (message.substr(0, 7) != "screen ") return false;
    ScreenModel m;
    std::string all(message);
    std::size_t at = all.find('\n');
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(all.c_str() + 7, "%2x%2x%2x", &r, &g, &b);
    m.background = Colour{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
    // `at` is the line break before the next item and becomes npos after the last line, which ends
    // the loop.
    while (at != std::string::npos) {
        const std::size_t next = all.find('\n', at + 1);
        std::string line = all.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        // Each buffer is one larger than its width in the sscanf format, 16 for %15s and 8 for
        // %7s, to hold the terminator. Change both together.
        char kind[16], edge[16], align[16], flags[16], fg[8], bg[8];
        double points = 0;
        // %n stores how many characters were consumed but does not count in sscanf's result, hence
        // the test against 11 for twelve arguments. The text starts at this offset.
        int used = 0;
        ScreenItem i;
        if (std::sscanf(line.c_str(), "item %15s %15s %15s %15s %d %d %d %d %7s %7s %lf %n", kind, edge, align, flags,
                        &i.box.left, &i.box.top, &i.box.width, &i.box.height, fg, bg, &points, &used) < 11)
            return false;
        const std::string k = kind, e = edge, a = align, f = flags;
        // A word that matches no comparison falls to the last choice: Text here, None for the edge
        // and Left for the alignment.
        i.kind = k == "field"    ? ScreenItem::Kind::Field
                 : k == "button" ? ScreenItem::Kind::Button
                                 : ScreenItem::Kind::Text;
        i.edge = e == "top"      ? ScreenItem::Edge::Top
                 : e == "bottom" ? ScreenItem::Edge::Bottom
                 : e == "left"   ? ScreenItem::Edge::Left
                 : e == "right"  ? ScreenItem::Edge::Right
                                 : ScreenItem::Edge::None;
        i.align = a == "centre"  ? ScreenItem::Align::Centre
                  : a == "right" ? ScreenItem::Align::Right
                                 : ScreenItem::Align::Left;
        i.filled = f.find('f') != std::string::npos;
        i.bold = f.find('b') != std::string::npos;
        i.wrap = f.find('w') != std::string::npos;
        i.enabled = f.find('d') == std::string::npos;
        i.points = points;
        i.text = used ? line.substr(std::size_t(used)) : std::string();
        m.items.push_back(i);
    }
    *model = m;
    return true;
}

}  // namespace keeper::wayland
