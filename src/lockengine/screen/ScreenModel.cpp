/*
 * Writes a ScreenModel as a text message and reads one back, holding both directions to the same
 * limits. ScreenMessage checks each item before appending its line; ScreenFromMessage cuts the
 * message into lines and gives each one after the first to ReadItem, which splits it into fields
 * for the small parsers. The word tables serve both directions. No state is kept between calls,
 * and failure comes back as an empty string or false.
 */
#include "lockengine/screen/ScreenModel.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace lockengine::screen {
namespace {

using Item = ScreenItem;

constexpr std::string_view kScreenWord = "screen ";
constexpr std::string_view kItemWord = "item ";

// The order in these three tables must follow the enumerators of Kind, Edge and Align: the writer
// indexes them by enum value and ReadItem casts the found index back. "bottom" at index 2, for
// example, is Edge::Bottom.
constexpr std::array<std::string_view, 3> kKinds = {"text", "field", "button"};
constexpr std::array<std::string_view, 5> kEdges = {"none", "top", "bottom", "left", "right"};
constexpr std::array<std::string_view, 3> kAligns = {"left", "centre", "right"};

template <std::size_t N>
bool WordIndex(std::string_view word, const std::array<std::string_view, N>& words, int* index) {
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == word) {
            *index = int(i);
            return true;
        }
    return false;
}

// Valid UTF-8, shortest forms only, no surrogates, and no NUL (which would
// end the text for the drawing).
bool CleanUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        std::uint32_t code;
        if ((c & 0xE0) == 0xC0) more = 1, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) more = 2, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) more = 3, code = c & 0x07;
        else return false;
        // The last byte of the character sits at i + more, so that index must exist: a three-byte
        // character starting at 5 needs a size of at least 8.
        if (i + std::size_t(more) >= s.size()) return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned char n = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((n & 0xC0) != 0x80) return false;
            // Each following byte adds six bits. For E2 82 AC the code goes from 0x2 to 0x82 to
            // 0x20AC.
            code = (code << 6) | (n & 0x3F);
        }
        // The smallest code that needs each count of following bytes, indexed by `more`. C0 80
        // decodes to 0, which is below 0x80, so this longer spelling of NUL is refused here after
        // passing the zero-byte test above.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += std::size_t(more) + 1;
    }
    return true;
}

bool InRange(int v) { return v >= kMinCoordinate && v <= kMaxCoordinate; }
bool PointsInRange(double p) { return std::isfinite(p) && p >= kMinPoints && p <= kMaxPoints; }

// What the reader takes: the writer writes nothing else.
bool Readable(const Item& item) {
    const Box& b = item.box;
    return InRange(b.left) && InRange(b.top) && InRange(b.width) && InRange(b.height) && b.width >= 0 &&
           b.height >= 0 && PointsInRange(item.points) && CleanUtf8(item.text);
}

void AppendColour(std::string& out, Colour c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const std::uint8_t v : {c.r, c.g, c.b}) {
        out += kHex[v >> 4];
        out += kHex[v & 0xF];
    }
}

void AppendInt(std::string& out, int v) {
    char digits[16];
    // Readable has already held the value to at most six characters, as in -32768, so the buffer
    // cannot run out and ec needs no test.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, end);
}

// The next field up to a space; false when there is no space after it.
bool Field(std::string_view& rest, std::string_view* field) {
    // Two spaces in a row give an empty field, which the parsers called by ReadItem all refuse.
    // When no space is found, `rest` stays as it was.
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return false;
    *field = rest.substr(0, space);
    rest.remove_prefix(space + 1);
    return true;
}

bool ReadInt(std::string_view s, int* v) {
    // Six characters are enough for -32768. from_chars takes neither leading spaces nor a plus
    // sign, and comparing `end` with the end of the field refuses a tail such as "12x".
    if (s.empty() || s.size() > 6) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    return ec == std::errc() && end == s.data() + s.size() && InRange(*v);
}

// Takes both cases, though AppendColour writes capitals only; -1 marks any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadColour(std::string_view s, Colour* c) {
    if (s.size() != 6) return false;
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = HexDigit(s[std::size_t(i)])) < 0) return false;
    *c = Colour{std::uint8_t(v[0] * 16 + v[1]), std::uint8_t(v[2] * 16 + v[3]), std::uint8_t(v[4] * 16 + v[5])};
    return true;
}

bool ReadPoints(std::string_view s, double* p) {
    // from_chars ignores the locale, so the decimal sign is '.' everywhere. It also accepts words
    // such as "inf" and "nan", which PointsInRange then turns down.
    if (s.empty() || s.size() > 32) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *p);
    return ec == std::errc() && end == s.data() + s.size() && PointsInRange(*p);
}

// Relies on `item` still having its default flags, since "-" changes nothing and a repeated letter
// is recognised by its flag already being set. With "dd" the first letter makes `enabled` false,
// and the second finds it so and fails.
bool ReadFlags(std::string_view s, Item* item) {
    if (s == "-") return true;
    if (s.empty()) return false;
    for (const char c : s) {
        bool* flag = nullptr;
        bool value = true;
        switch (c) {
            case 'f': flag = &item->filled; break;
            case 'b': flag = &item->bold; break;
            case 'w': flag = &item->wrap; break;
            case 'd':
                flag = &item->enabled;
                value = false;
                break;
            default: return false;
        }
        // Each letter once.
        if (*flag == value) return false;
        *flag = value;
    }
    return true;
}

bool ReadText(std::string_view s, std::string* text) {
    text->clear();
    text->reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Working byte by byte is enough, as no byte of a multi-byte UTF-8 character can equal a
        // backslash.
        if (s[i] != '\\') {
            *text += s[i];
            continue;
        }
        // Steps onto the escaped character; a backslash ending the text has none and is refused.
        if (++i == s.size()) return false;
        if (s[i] == '\\') *text += '\\';
        else if (s[i] == 'n') *text += '\n';
        else return false;
    }
    return CleanUtf8(*text);
}

bool ReadItem(std::string_view line, Item* item) {
    if (line.substr(0, kItemWord.size()) != kItemWord) return false;
    std::string_view rest = line.substr(kItemWord.size());
    // Kind, edge, align, flags, left, top, width, height, foreground and background, in the order
    // ScreenMessage writes them.
    std::string_view f[10];
    for (std::string_view& field : f)
        if (!Field(rest, &field)) return false;
    // The font's size, then the text: a line may end after the size when
    // the text is empty.
    std::string_view points = rest, text;
    // Only the first space ends the size, so the text keeps its own spaces, leading ones included:
    // "10  Hi" gives the text " Hi".
    if (const std::size_t space = rest.find(' '); space != std::string_view::npos) {
        points = rest.substr(0, space);
        text = rest.substr(space + 1);
    }
    int kind = 0, edge = 0, align = 0;
    if (!WordIndex(f[0], kKinds, &kind) || !WordIndex(f[1], kEdges, &edge) || !WordIndex(f[2], kAligns, &align))
        return false;
    item->kind = Item::Kind(kind);
    item->edge = Item::Edge(edge);
    item->align = Item::Align(align);
    Box& b = item->box;
    // The chain stops at the first bad field, leaving `item` partly filled; the caller drops it
    // then. The sizes are compared with zero only after ReadInt has set them.
    return ReadFlags(f[3], item) && ReadInt(f[4], &b.left) && ReadInt(f[5], &b.top) && ReadInt(f[6], &b.width) &&
           ReadInt(f[7], &b.height) && b.width >= 0 && b.height >= 0 && ReadColour(f[8], &item->foreground) &&
           ReadColour(f[9], &item->background) && ReadPoints(points, &item->points) && ReadText(text, &item->text);
}

}  // namespace

std::string ScreenMessage(const ScreenModel& model) {
    if (model.items.size() > kMaxScreenItems) return {};
    std::string out(kScreenWord);
    AppendColour(out, model.background);
    for (const Item& item : model.items) {
        // One item the reader would refuse discards the whole message, not just that item.
        if (!Readable(item)) return {};
        out += '\n';
        out += kItemWord;
        out += kKinds[std::size_t(item.kind)];
        out += ' ';
        out += kEdges[std::size_t(item.edge)];
        out += ' ';
        out += kAligns[std::size_t(item.align)];
        out += ' ';
        // Remembers the length so that "-" is added only when no letter was: an empty field would
        // make ReadFlags fail.
        const std::size_t flags = out.size();
        if (item.filled) out += 'f';
        if (item.bold) out += 'b';
        if (item.wrap) out += 'w';
        if (!item.enabled) out += 'd';
        if (out.size() == flags) out += '-';
        for (const int v : {item.box.left, item.box.top, item.box.width, item.box.height}) {
            out += ' ';
            AppendInt(out, v);
        }
        out += ' ';
        AppendColour(out, item.foreground);
        out += ' ';
        AppendColour(out, item.background);
        out += ' ';
        char points[32];
        // With no format or precision given, to_chars writes the shortest text that reads back as
        // the same double, so 10.5 becomes "10.5" and sizes survive the round trip exactly.
        const auto [end, ec] = std::to_chars(points, points + sizeof points, item.points);
        if (ec != std::errc()) return {};
        out.append(points, end);
        out += ' ';
        // A raw line break would start a new line of the message, and a raw backslash would be
        // read as the start of an escape.
        for (const char c : item.text) {
            if (c == '\\') out += "\\\\";
            else if (c == '\n') out += "\\n";
            else out += c;
        }
        // Tested after each item, so an oversized model stops early. A model without items needs
        // no test, its message being 13 characters.
        if (out.size() > kMaxScreenMessage) return {};
    }
    return out;
}

bool ScreenFromMessage(std::string_view message, ScreenModel* model) {
    if (message.size() > kMaxScreenMessage) return false;
    // A writer may end the last line too.
    if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    std::size_t end = message.find('\n');
    const std::string_view first = message.substr(0, end);
    // Lines are collected in a local model and moved out at the end, so a bad last item cannot
    // leave the caller with half a screen.
    ScreenModel read;
    if (first.size() != kScreenWord.size() + 6 || first.substr(0, kScreenWord.size()) != kScreenWord ||
        !ReadColour(first.substr(kScreenWord.size()), &read.background))
        return false;
    // `end` is the line break before the next item, or npos when no line is left. An empty line
    // still goes to ReadItem and fails there, so a second line break at the end spoils the
    // message.
    while (end != std::string_view::npos) {
        const std::size_t start = end + 1;
        end = message.find('\n', start);
        const std::string_view line =
            message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Tested before the line is parsed: with 64 items held, a 65th line is refused whatever it
        // says.
        if (read.items.size() == kMaxScreenItems) return false;
        Item item;
        if (!ReadItem(line, &item)) return false;
        read.items.push_back(std::move(item));
    }
    *model = std::move(read);
    return true;
}

}  // namespace lockengine::screen
