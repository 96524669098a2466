#include "keeper/StoredPassword.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Everything here reads the settings file the way the program does (its
// profile-file reader, its code page and its password forms), so that a
// password the lock screen takes is taken here too, and no other.

namespace keeper {
namespace {

// The program reads a value as at most 254 UTF-16 units.
constexpr std::size_t kMaxValueUnits = 254;

// The cost the program stores new hashes with, and the bounds beyond which a
// stored hash is taken as damaged (a pass count in the thousands would stall
// every check).
constexpr unsigned long long kOpsLimit = 24;
constexpr std::size_t kMemLimit = 3u * 1024 * 1024;
constexpr unsigned long long kMaxMemKiB = 256 * 1024;
constexpr unsigned long long kMaxPasses = 64;

// Stands for the first half of a surrogate pair that the cut at 254 units
// split: a character of no code page, as it is to the program.
constexpr char32_t kHalfPair = 0xD800;
constexpr char32_t kReplacement = 0xFFFD;

// Every buffer below may hold the password, or its reversible legacy form.
template <typename T, std::size_t N>
struct WipedArray : std::array<T, N> {
    ~WipedArray() { sodium_memzero(this->data(), sizeof(T) * N); }
};

class WipedBuffer {
public:
    WipedBuffer() = default;
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    ~WipedBuffer() {
        if (bytes_) sodium_memzero(bytes_.get(), size_);
    }
    bool allocate(std::size_t size) {
        bytes_.reset(new (std::nothrow) char[size]);
        size_ = bytes_ ? size : 0;
        return bytes_ != nullptr;
    }
    char* data() { return bytes_.get(); }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Windows-1252 where it differs from Latin-1. The five bytes it leaves
// undefined stand for the C1 control of the same number.
constexpr char16_t kHigh1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t AnsiChar(unsigned char code) { return code >= 0x80 && code <= 0x9F ? kHigh1252[code - 0x80] : code; }

int AnsiCode(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c) return 0x80 + i;
    return -1;
}

// The white space trimmed off names and values (Unicode's separators and the
// ASCII controls \t to \r, U+0085 included).
bool IsSpace(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool IsAsciiSpace(char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// One character of UTF-8 at `p`, advancing past it. A malformed byte reads as
// U+FFFD and is passed alone.
char32_t NextUtf8(const char*& p, const char* end, bool* malformed = nullptr) {
    if (malformed) *malformed = true;
    const unsigned char lead = static_cast<unsigned char>(*p++);
    if (malformed) *malformed = false;
    if (lead < 0x80) return lead;
    if (malformed) *malformed = true;
    int extra;
    char32_t c, least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    const char* q = p;
    for (int i = 0; i < extra; ++i, ++q) {
        if (q == end || (static_cast<unsigned char>(*q) & 0xC0) != 0x80) return kReplacement;
        c = c << 6 | (static_cast<unsigned char>(*q) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    p = q;
    if (malformed) *malformed = false;
    return c;
}

// Writes `c` as UTF-8; a lone surrogate becomes '?', as the program writes it.
std::size_t PutUtf8(char32_t c, char* out) {
    if (c >= 0xD800 && c <= 0xDFFF) c = '?';
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | c >> 6), out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | c >> 12), out[1] = char(0x80 | (c >> 6 & 0x3F)), out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | c >> 18), out[1] = char(0x80 | (c >> 12 & 0x3F));
    out[2] = char(0x80 | (c >> 6 & 0x3F)), out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// A UTF-16 file's text after its mark, read unit by unit as the program reads
// it (a last odd byte is no unit), as UTF-8. `out` holds 3 bytes a unit.
std::size_t Utf16ToUtf8(const char* bytes, std::size_t size, bool little, char* out) {
    const std::size_t units = size / 2;
    auto unit = [&](std::size_t i) -> char32_t {
        const unsigned char a = bytes[2 * i], b = bytes[2 * i + 1];
        return little ? (b << 8 | a) : (a << 8 | b);
    };
    std::size_t written = 0;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        }
        written += PutUtf8(c, out + written);
    }
    return written;
}

// Files are Windows-1252 unless marked; every marked file is read as UTF-8.
enum class Encoding { Ansi, Utf8 };

struct Piece {
    const char* begin;
    const char* end;
};

Piece AsciiTrimmed(Piece p) {
    while (p.begin < p.end && IsAsciiSpace(*p.begin)) ++p.begin;
    while (p.end > p.begin && IsAsciiSpace(p.end[-1])) --p.end;
    return p;
}

// A name or value as the program makes it of a piece of a line: decoded on
// its own (so a byte-order mark that starts the piece is dropped), trimmed,
// and cut to `limit` UTF-16 units. Returns the number of characters in `out`.
std::size_t TrimmedChars(Piece piece, Encoding e, char32_t* out, std::size_t limit) {
    const char* p = piece.begin;
    if (e == Encoding::Utf8 && piece.end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    std::size_t count = 0, units = 0, kept = 0;  // kept: up to the last non-space
    bool started = false;
    while (p < piece.end) {
        const char32_t c = e == Encoding::Utf8 ? NextUtf8(p, piece.end) : AnsiChar(static_cast<unsigned char>(*p++));
        const bool space = IsSpace(c);
        if (!started && space) continue;
        started = true;
        if (units == limit) {
            // Full: the spaces at its end stay only if more text follows.
            if (!space) {
                kept = count;
                break;
            }
            continue;
        }
        const std::size_t width = c > 0xFFFF ? 2 : 1;
        out[count++] = units + width > limit ? kHalfPair : c;
        units = units + width > limit ? limit : units + width;
        if (!space) kept = count;
    }
    return kept;
}

// Section and key names match regardless of case, by Unicode case folding:
// the Kelvin sign is a 'k' and the long s an 's' there.
bool SameName(Piece piece, Encoding e, const char* name) {
    const std::size_t n = std::strlen(name);
    std::array<char32_t, 16> chars{};
    if (n + 1 > chars.size() || TrimmedChars(piece, e, chars.data(), n + 1) != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = chars[i];
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c == 0x212A) c = 'k';
        if (c == 0x017F) c = 's';
        char want = name[i];
        if (want >= 'A' && want <= 'Z') want += 'a' - 'A';
        if (c != char32_t(want)) return false;
    }
    return true;
}

// The first such key of the first [KTVR] section; a later section of the
// same name is not looked at. Any line that starts with '[' once trimmed is a
// section header, an empty "[]" too.
bool FindValue(const char* text, std::size_t size, Encoding e, const char* key, Piece* value) {
    const char* p = text;
    const char* const end = text + size;
    bool inSection = false;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', end - p));
        Piece line{p, eol ? eol : end};
        p = eol ? eol + 1 : end;
        if (line.end > line.begin && line.end[-1] == '\r') --line.end;
        const Piece t = AsciiTrimmed(line);
        if (t.begin < t.end && *t.begin == '[') {
            if (inSection) return false;
            const char* close = static_cast<const char*>(std::memchr(t.begin, ']', t.end - t.begin));
            inSection = SameName({t.begin + 1, close ? close : t.end}, e, "KTVR");
            continue;
        }
        if (!inSection) continue;
        const char* eq = static_cast<const char*>(std::memchr(line.begin, '=', line.end - line.begin));
        if (!eq || *t.begin == ';') continue;
        if (SameName({line.begin, eq}, e, key)) {
            *value = {eq + 1, line.end};
            return true;
        }
    }
    return false;
}

bool Literal(const char*& p, const char* end, const char* text) {
    const std::size_t n = std::strlen(text);
    if (std::size_t(end - p) < n || std::memcmp(p, text, n) != 0) return false;
    p += n;
    return true;
}

// [1-9][0-9]{0,8}
bool Number(const char*& p, const char* end, unsigned long long* n) {
    if (p == end || *p < '1' || *p > '9') return false;
    *n = 0;
    for (int digits = 0; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 9) return false;
        *n = *n * 10 + unsigned(*p - '0');
    }
    return true;
}

bool Base64(const char*& p, const char* end, std::size_t count) {
    if (std::size_t(end - p) < count) return false;
    for (std::size_t i = 0; i < count; ++i, ++p)
        if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '+' ||
              *p == '/'))
            return false;
    return true;
}

// Exactly what crypto_pwhash_str writes for Argon2id (version 19, memory in
// KiB, passes, one lane, 16-byte salt, 32-byte hash, unpadded Base64), within
// the bounds of a hash the program could have written.
bool WellFormedHash(const std::string& s) {
    const char* p = s.data();
    const char* const end = p + s.size();
    unsigned long long mem = 0, passes = 0;
    const bool form = Literal(p, end, "$argon2id$v=19$m=") && Number(p, end, &mem) && Literal(p, end, ",t=") &&
                      Number(p, end, &passes) && Literal(p, end, ",p=1$") && Base64(p, end, 22) &&
                      Literal(p, end, "$") && Base64(p, end, 43) && p == end;
    return form && mem >= 8 && mem <= kMaxMemKiB && passes <= kMaxPasses;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The legacy encoding: each character's Windows-1252 code (a character
// outside it counts as '?') as code * 2 + 3, in reverse order. Decoding halves
// and rounds halves to even. Only a password that can be typed comes out:
// codes never exceed 126, so no control character, and at most 254 of them.
bool DecodeLegacy(const char32_t* stored, std::size_t n, char32_t* out) {
    if (n > kMaxValueUnits) return false;
    for (std::size_t i = 0; i < n; ++i) {
        int code = AnsiCode(stored[i]);
        if (code < 0) code = '?';
        int value = (code - 3 + 4) / 2 - 2;  // floor((code - 3) / 2)
        if ((code - 3) % 2 != 0 && value % 2 != 0) ++value;
        if (value < 0 || value > 255) return false;
        out[n - i - 1] = AnsiChar(static_cast<unsigned char>(value));
    }
    for (std::size_t i = 0; i < n; ++i)
        if (IsControl(out[i])) return false;
    return true;
}

// The characters of a UTF-8 text, at most `limit` of them (none kept when
// `out` is null); false for a text that is not well-formed UTF-8 or is longer.
bool Utf8Chars(const char* text, std::size_t length, char32_t* out, std::size_t limit, std::size_t* count) {
    const char* p = text;
    const char* const end = text + length;
    *count = 0;
    while (p < end) {
        bool malformed = false;
        const char32_t c = NextUtf8(p, end, &malformed);
        if (malformed || *count == limit) return false;
        if (out) out[*count] = c;
        ++*count;
    }
    return true;
}

bool SodiumReady() { return sodium_init() >= 0; }

void Classify(const char32_t* chars, std::size_t n, StoredPassword* result) {
    if (n == 0) {
        result->form = PasswordForm::None;
        return;
    }
    result->value.resize(n * 4);
    std::size_t written = 0;
    for (std::size_t i = 0; i < n; ++i) written += PutUtf8(chars[i], result->value.data() + written);
    result->value.resize(written);
    static constexpr char32_t kHashStart[] = U"$argon2";
    if (n >= 7 && std::equal(chars, chars + 7, kHashStart)) {
        const bool valid = SodiumReady() && WellFormedHash(result->value) &&
                           crypto_pwhash_str_needs_rehash(result->value.c_str(), kOpsLimit, kMemLimit) != -1;
        result->form = valid ? PasswordForm::Hash : PasswordForm::Unreadable;
        return;
    }
    WipedArray<char32_t, kMaxValueUnits> decoded{};
    result->form = DecodeLegacy(chars, n, decoded.data()) ? PasswordForm::Legacy : PasswordForm::Unreadable;
}

}  // namespace

StoredPassword::~StoredPassword() {
    // Up to the capacity: a string moved away leaves its short text behind.
    // Growing to the capacity allocates nothing and zeroes the rest itself.
    value.resize(value.capacity());
    sodium_memzero(value.data(), value.size());
}

namespace {

enum class ValueRead { Missing, Unreadable, Read };

// The value of `key` in the file's [KTVR] section, as characters, trimmed and
// cut as the program reads it.
ValueRead ReadValue(const char* path, const char* key, char32_t* chars, std::size_t* count) {
    *count = 0;
    if (!path) return ValueRead::Unreadable;
    // A file that is not there at all (nor a link to nowhere) holds nothing,
    // as the program reads it.
    struct stat st {};
    if (::stat(path, &st) != 0 && ::lstat(path, &st) != 0) return ValueRead::Missing;
    // Links are followed, as the program follows them; a pipe or a folder is
    // refused without waiting on it.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ValueRead::Unreadable;
    WipedBuffer file;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && file.allocate(kMaxSettingsFileBytes + 1);
    std::size_t size = 0;
    while (ok && size <= kMaxSettingsFileBytes) {
        const ssize_t n = ::read(fd, file.data() + size, kMaxSettingsFileBytes + 1 - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        size += std::size_t(n);
    }
    ::close(fd);
    if (!ok || size > kMaxSettingsFileBytes) return ValueRead::Unreadable;

    const char* text = file.data();
    std::size_t length = size;
    Encoding e = Encoding::Ansi;
    WipedBuffer converted;
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        e = Encoding::Utf8;
        text += 3, length -= 3;
    } else if (size >= 2 && (std::memcmp(text, "\xFF\xFE", 2) == 0 || std::memcmp(text, "\xFE\xFF", 2) == 0)) {
        e = Encoding::Utf8;
        if (!converted.allocate((size - 2) / 2 * 3 + 1)) return ValueRead::Unreadable;
        length = Utf16ToUtf8(text + 2, size - 2, text[0] == '\xFF', converted.data());
        text = converted.data();
    }

    Piece value{};
    *count = FindValue(text, length, e, key, &value) ? TrimmedChars(value, e, chars, kMaxValueUnits) : 0;
    return ValueRead::Read;
}

}  // namespace

StoredPassword ReadStoredPassword(const char* path) try {
    StoredPassword result;  // Unreadable
    WipedArray<char32_t, kMaxValueUnits> chars{};
    std::size_t n = 0;
    switch (ReadValue(path, "Xcryptpass", chars.data(), &n)) {
        case ValueRead::Missing: result.form = PasswordForm::None; return result;
        case ValueRead::Unreadable: return result;
        case ValueRead::Read: break;
    }
    Classify(chars.data(), n, &result);
    return result;
} catch (...) {
    return {};  // out of memory: nothing can be known
}

bool SettingIsTrue(const char* path, const char* key) try {
    WipedArray<char32_t, kMaxValueUnits> chars{};
    std::size_t n = 0;
    if (ReadValue(path, key, chars.data(), &n) != ValueRead::Read) return false;
    static const char32_t kTrue[] = {'T', 'r', 'u', 'e'};
    return n == 4 && std::equal(chars.data(), chars.data() + 4, kTrue);
} catch (...) {
    return false;
}

bool PasswordMatches(const StoredPassword& stored, const char* typed, std::size_t length) {
    if (!typed && length) return false;
    switch (stored.form) {
        case PasswordForm::None: return length == 0;
        case PasswordForm::Unreadable: return false;
        case PasswordForm::Hash: {
            // The program hashes well-formed UTF-8 only: nothing else is a text to it.
            std::size_t count = 0;
            if (!Utf8Chars(typed, length, nullptr, length, &count)) return false;
            return SodiumReady() &&
                   crypto_pwhash_str_verify(stored.value.c_str(), typed, static_cast<unsigned long long>(length)) == 0;
        }
        case PasswordForm::Legacy: {
            WipedArray<char32_t, kMaxValueUnits> storedChars{}, password{}, typedChars{};
            std::size_t n = 0, m = 0;
            if (!Utf8Chars(stored.value.data(), stored.value.size(), storedChars.data(), kMaxValueUnits, &n) ||
                !DecodeLegacy(storedChars.data(), n, password.data()))
                return false;
            if (!Utf8Chars(typed, length, typedChars.data(), kMaxValueUnits, &m)) return false;
            // Both arrays are zero past their ends: one comparison of the whole.
            return (sodium_memcmp(password.data(), typedChars.data(), sizeof password) == 0) & (m == n);
        }
    }
    return false;
}

}  // namespace keeper
