#include "core/Text.h"

#include <array>

namespace core {
namespace {

// Windows-1252 where it differs from Latin-1.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Other letters stay as they are, so 'É' and 'é' are different names.
char16_t Folded(char16_t c) {
    if (c >= u'A' && c <= u'Z') return char16_t(c + (u'a' - u'A'));
    if (c == 0x212A) return u'k';
    if (c == 0x017F) return u's';
    return c;
}

}  // namespace

char16_t CodePageChar(unsigned char code) { return code >= 0x80 && code <= 0x9F ? kHigh[code - 0x80] : code; }

// Units 0x80 to 0x9F must go through the table: U+0081 is in it and gives 0x81, while U+0080 is
// not and gives -1, its byte being the euro sign's.
int CodePageCode(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    for (int i = 0; i < 32; ++i)
        if (kHigh[std::size_t(i)] == unit) return 0x80 + i;
    return -1;
}

std::u16string FromCodePage(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (const char b : bytes) out += CodePageChar(static_cast<unsigned char>(b));
    return out;
}

// Works unit by unit, so a character held as a surrogate pair becomes two '?'.
std::string ToCodePage(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t u : text) {
        const int code = CodePageCode(u);
        out += code < 0 ? kCodePageDefaultChar : char(code);
    }
    return out;
}

std::u16string FromUtf8(std::string_view bytes, bool* malformed) {
    std::u16string out;
    out.reserve(bytes.size());
    bool bad = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0, least = 0;
        // `least` is the smallest code that needs this length. Leads that match no branch (0x80 to
        // 0xC1, 0xF5 and up) keep `extra` at 0 and count as malformed.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        }
        bool ok = extra > 0 && i + std::size_t(extra) < bytes.size() + 1;
        for (int k = 1; ok && k <= extra; ++k) {
            // The test before the loop lets through a sequence one byte short, so the bound is
            // checked again before each byte is read.
            if (i + std::size_t(k) >= bytes.size() ||
                (static_cast<unsigned char>(bytes[i + std::size_t(k)]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            c = c << 6 | (static_cast<unsigned char>(bytes[i + std::size_t(k)]) & 0x3F);
        }
        // Refuses overlong forms: E0 80 AF would give 0x2F, below 0x800. It yields three U+FFFD,
        // since 80 and AF cannot lead either.
        if (ok && (c < least || c > 0x10FFFF || IsSurrogate(c))) ok = false;
        if (!ok) {
            // The lead byte alone is replaced; what follows is read afresh.
            out += char16_t(0xFFFD);
            bad = true;
            ++i;
            continue;
        }
        // U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += std::size_t(extra) + 1;
    }
    if (malformed) *malformed = bad;
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // Enough for any text: a unit takes at most three bytes, and a pair takes four for its two
    // units.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Steps over the second half of the pair, which would otherwise be read as a lone
            // surrogate.
            ++i;
        } else if (IsSurrogate(c)) {
            c = '?';
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // The shift binds tighter than the or: U+00E9 gives C3, then A9.
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsBlank(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The result is a view into the caller's text and is valid only as long as that is; a text of
// blanks gives an empty one.
std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    // Folding maps one unit to one unit, so names of different length cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i])) return false;
    return true;
}

}  // namespace core
