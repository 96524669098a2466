#include "core/ProfileFile.h"

#include "core/FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Text.h"

namespace core {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsAsciiBlank(char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

std::string_view AsciiTrimmed(std::string_view s) {
    while (!s.empty() && IsAsciiBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsAsciiBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A control character no text file holds: all of C0 but tab, the line ends,
// vertical tab and form feed. (DEL and the C1 range are characters of the
// code page that stored passwords use.)
bool IsStrayControl(char32_t c) { return c < 0x20 && !(c >= '\t' && c <= '\r'); }

bool HasLineBreak(std::u16string_view text) {
    return text.find(u'\n') != std::u16string_view::npos || text.find(u'\r') != std::u16string_view::npos;
}

// A UTF-16 file's text after its mark, unit by unit (a decoder could take a
// character U+FEFF or U+FFFE that starts the text for another mark, and drop
// it or swap every unit after it). A last odd byte is no unit.
std::u16string Utf16Units(std::string_view bytes, bool little) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        text += char16_t(little ? (second << 8 | first) : (first << 8 | second));
    }
    return text;
}

bool Utf16IsText(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (IsStrayControl(u)) return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

bool BytesAreText(std::string_view bytes, bool utf8) {
    for (const char b : bytes)
        if (IsStrayControl(static_cast<unsigned char>(b))) return false;
    if (!utf8) return true;
    bool malformed = false;
    std::u16string ignored = FromUtf8(bytes, &malformed);
    Wipe(ignored);
    return !malformed;
}

}  // namespace

ProfileFile::ProfileFile(std::string_view file) {
    std::string converted;
    std::string_view text = file;
    if (file.substr(0, 3) == kUtf8Mark) {
        encoding_ = TextEncoding::Utf8;
        text.remove_prefix(3);
        isText_ = BytesAreText(text, true);
    } else if (file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF") {
        const bool little = file[0] == '\xFF';
        encoding_ = little ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
        std::u16string units = Utf16Units(file.substr(2), little);
        isText_ = Utf16IsText(units);
        converted = ToUtf8(units);
        Wipe(units);
        text = converted;
    } else {
        isText_ = BytesAreText(text, false);
    }

    // The first line end found is the one new lines get.
    if (const std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos)
        eol_ = text.substr(at, 2) == "\r\n" ? "\r\n" : std::string(1, text[at]);
    endsWithEol_ = text.empty() || text.back() == '\n' || text.back() == '\r';
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines_.emplace_back(text);
            break;
        }
        lines_.emplace_back(text.substr(0, end));
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    Wipe(converted);
}

ProfileFile::~ProfileFile() {
    for (std::string& line : lines_) Wipe(line);
}

std::string ProfileFile::bytes() const {
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        if (i + 1 < lines_.size() || endsWithEol_) text += eol_;
    }
    switch (encoding_) {
        case TextEncoding::CodePage: return text;
        case TextEncoding::Utf8: return std::string(kUtf8Mark) + text;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE: {
            std::u16string units = FromUtf8(text);
            Wipe(text);
            const bool little = encoding_ == TextEncoding::Utf16LE;
            std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
            for (const char16_t u : units) {
                const char high = char(u >> 8), low = char(u & 0xFF);
                out += little ? low : high;
                out += little ? high : low;
            }
            Wipe(units);
            return out;
        }
    }
    return text;
}

std::u16string ProfileFile::decode(std::string_view piece) const {
    if (encoding_ == TextEncoding::CodePage) return FromCodePage(piece);
    // Each piece is decoded on its own, as a text: a byte-order mark that
    // starts it is a mark, not a character.
    if (piece.substr(0, 3) == kUtf8Mark) piece.remove_prefix(3);
    return FromUtf8(piece);
}

std::string ProfileFile::encode(std::u16string_view text) const {
    return encoding_ == TextEncoding::CodePage ? ToCodePage(text) : ToUtf8(text);
}

std::optional<std::u16string> ProfileFile::sectionName(const std::string& line) const {
    std::string_view t = AsciiTrimmed(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    t.remove_prefix(1);
    const std::size_t close = t.find(']');
    return std::u16string(Trimmed(decode(t.substr(0, close))));
}

std::optional<std::u16string> ProfileFile::keyName(const std::string& line) const {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string_view t = AsciiTrimmed(line);
    if (t.front() == ';') return std::nullopt;
    return std::u16string(Trimmed(decode(std::string_view(line).substr(0, eq))));
}

int ProfileFile::findSection(std::u16string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i]);
        if (name && SameName(*name, section)) return int(i) + 1;
    }
    return -1;
}

int ProfileFile::sectionEnd(int first) const {
    int i = first;
    while (i < int(lines_.size()) && !sectionName(lines_[std::size_t(i)])) ++i;
    return i;
}

int ProfileFile::sectionCount(std::u16string_view section) const {
    int count = 0;
    for (const std::string& line : lines_) {
        const auto name = sectionName(line);
        if (name && SameName(*name, section)) ++count;
    }
    return count;
}

int ProfileFile::keyCount(std::u16string_view section, std::u16string_view key) const {
    const int first = findSection(section);
    if (first < 0) return 0;
    int count = 0;
    for (int i = first, end = sectionEnd(first); i < end; ++i) {
        const auto name = keyName(lines_[std::size_t(i)]);
        if (name && SameName(*name, key)) ++count;
    }
    return count;
}

std::optional<std::u16string> ProfileFile::value(std::u16string_view section, std::u16string_view key) const {
    const int first = findSection(section);
    if (first < 0) return std::nullopt;
    for (int i = first, end = sectionEnd(first); i < end; ++i) {
        const std::string& line = lines_[std::size_t(i)];
        const auto name = keyName(line);
        if (!name || !SameName(*name, key)) continue;
        std::u16string whole = decode(std::string_view(line).substr(line.find('=') + 1));
        std::u16string value(Trimmed(whole));
        Wipe(whole);
        return value;
    }
    return std::nullopt;
}

bool ProfileFile::set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    // A line break in any part would put text of the caller's on a line of
    // its own, where it reads as another key or section.
    if (Trimmed(section).empty() || Trimmed(key).empty() || HasLineBreak(section) || HasLineBreak(key) ||
        key.find(u'=') != std::u16string_view::npos || HasLineBreak(value))
        return false;
    std::string entry = encode(key) + '=' + encode(value);

    const int first = findSection(section);
    if (first < 0) {
        if (!lines_.empty() && !AsciiTrimmed(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back('[' + encode(section) + ']');
        lines_.push_back(std::move(entry));
        return true;
    }
    const int end = sectionEnd(first);
    int found = -1, lastFilled = first - 1;
    std::vector<int> repeats;
    for (int i = first; i < end; ++i) {
        const std::string& line = lines_[std::size_t(i)];
        if (!AsciiTrimmed(line).empty()) lastFilled = i;
        const auto name = keyName(line);
        if (!name || !SameName(*name, key)) continue;
        if (found < 0) found = i;
        else repeats.push_back(i);
    }
    if (found < 0) {
        lines_.insert(lines_.begin() + lastFilled + 1, std::move(entry));
        return true;
    }
    Wipe(lines_[std::size_t(found)]);
    lines_[std::size_t(found)] = std::move(entry);
    // A key written twice is one nobody can be sure of: the value just
    // written is the one that stays.
    for (auto it = repeats.rbegin(); it != repeats.rend(); ++it) {
        Wipe(lines_[std::size_t(*it)]);
        lines_.erase(lines_.begin() + *it);
    }
    return true;
}

FileRead ReadProfileBytes(const std::string& path, std::string* bytes) {
    Wipe(*bytes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        struct stat st {};
        // A link to nowhere is a file that is meant to be there.
        return errno == ENOENT && ::lstat(path.c_str(), &st) != 0 ? FileRead::Missing : FileRead::Unreadable;
    }
    FileDescriptor in(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return FileRead::Unreadable;
    // Sized once, so that the buffer is not moved (and a copy left behind) as it grows.
    bytes->reserve(std::size_t(std::min<off_t>(st.st_size, off_t(kMaxProfileFileBytes))) + 1);
    char chunk[16384];
    FileRead result = FileRead::Read;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = FileRead::Unreadable;
        if (n <= 0) break;
        if (bytes->size() + std::size_t(n) > kMaxProfileFileBytes) {
            result = FileRead::TooLarge;
            break;
        }
        bytes->append(chunk, std::size_t(n));
    }
    Wipe(chunk, sizeof chunk);
    if (result != FileRead::Read) Wipe(*bytes);
    return result;
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
    // A link is followed: the file it leads to is replaced, the link stays.
    std::string target = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved)) return false;
        target = resolved;
    }
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);

    // The temporary copy is the file's name, a dot and six letters or digits:
    // the program clears such copies that a kill left behind.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    FileDescriptor out(fd);
    bool ok;
    if (existed) {
        // The new file takes the old one's owner, group and mode: a write by
        // root (a run under sudo) must not leave the user a file of root's.
        // Without the right to give it away, the group alone is kept.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            const int ignored = ::fchown(fd, uid_t(-1), old.st_gid);
            (void)ignored;
        }
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    } else {
        // The settings file holds the password: a new one is for its owner alone.
        ok = ::fchmod(fd, 0600) == 0;
    }
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0 && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::u16string> ReadProfileValue(const std::string& path, std::u16string_view section,
                                               std::u16string_view key) {
    std::string bytes;
    if (ReadProfileBytes(path, &bytes) != FileRead::Read) return std::nullopt;
    const ProfileFile file(bytes);
    Wipe(bytes);
    return file.value(section, key);
}

bool WriteProfileValue(const std::string& path, std::u16string_view section, std::u16string_view key,
                       std::u16string_view value) {
    std::string bytes;
    const FileRead read = ReadProfileBytes(path, &bytes);
    if (read != FileRead::Read && read != FileRead::Missing) return false;
    ProfileFile file(bytes);
    Wipe(bytes);
    if (!file.set(section, key, value)) return false;
    std::string out = file.bytes();
    const bool written = ReplaceFile(path, out);
    Wipe(out);
    return written;
}

}  // namespace core
