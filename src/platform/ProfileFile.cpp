#include "platform/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <utility>

#include <fcntl.h>     // for open
#include <sys/stat.h>  // for fstat, fchmod
#include <unistd.h>    // for fsync, read, fchown

#include "platform/AnsiCodePage.h"

namespace platform {
namespace {

// How a profile file holds its text. Files the program writes are 8-bit
// (the ANSI code page); a file another editor saved with a byte-order mark is
// read in its own encoding and written back in it, mark included.
enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct Parsed {
    QList<QByteArray> lines;  // 8-bit, or UTF-8 for every marked file
    QByteArray eol = "\n";
    bool endsWithEol = true;
    Encoding encoding = Encoding::Ansi;
};

QString decode(const QByteArray& bytes, Encoding e) {
    return e == Encoding::Ansi ? fromAnsi(bytes) : QString::fromUtf8(bytes);
}
QByteArray encode(const QString& text, Encoding e) { return e == Encoding::Ansi ? toAnsi(text) : text.toUtf8(); }

// The file's bytes as lines are kept: the mark taken off, UTF-16 as UTF-8.
QByteArray toLines(const QByteArray& file, Encoding* e) {
    if (file.startsWith("\xEF\xBB\xBF")) {
        *e = Encoding::Utf8;
        return file.mid(3);
    }
    if (file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF")) {
        const bool little = file.startsWith("\xFF\xFE");
        *e = little ? Encoding::Utf16LE : Encoding::Utf16BE;
        // Unit by unit, not through a decoder: one would take a character
        // U+FEFF or U+FFFE at the start of the text for another mark, drop
        // it, or read every unit after it byte-swapped. A last odd byte is
        // no character.
        QString text;
        text.reserve((file.size() - 2) / 2);
        for (qsizetype i = 2; i + 1 < file.size(); i += 2) {
            const char16_t first = uchar(file[i]), second = uchar(file[i + 1]);
            text.append(QChar(char16_t(little ? (second << 8 | first) : (first << 8 | second))));
        }
        return text.toUtf8();
    }
    *e = Encoding::Ansi;
    return file;
}

// The lines back as the file's own bytes.
QByteArray toFile(const QByteArray& lines, Encoding e) {
    switch (e) {
        case Encoding::Ansi: return lines;
        case Encoding::Utf8: return "\xEF\xBB\xBF" + lines;
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            // A U+FEFF that starts the text is a character of it, kept.
            const QString text =
                QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom).decode(lines);
            QByteArray units(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            if (e == Encoding::Utf16BE)
                for (qsizetype i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
            return (e == Encoding::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) + units;
        }
    }
    return lines;
}

Parsed parse(const QByteArray& file) {
    Parsed p;
    const QByteArray bytes = toLines(file, &p.encoding);
    if (bytes.contains("\r\n")) p.eol = "\r\n";
    if (bytes.isEmpty()) return p;
    p.endsWithEol = bytes.endsWith('\n');
    QList<QByteArray> parts = bytes.split('\n');
    if (p.endsWithEol) parts.removeLast();
    for (QByteArray& l : parts) {
        if (l.endsWith('\r')) l.chop(1);
        p.lines.append(l);
    }
    return p;
}

QString trimmed(const QByteArray& bytes, Encoding e) { return decode(bytes, e).trimmed(); }

// The name of a "[section]" line, or a null string for any other line.
QString sectionName(const QByteArray& line, Encoding e) {
    const QByteArray t = line.trimmed();
    if (!t.startsWith('[')) return QString();
    const int close = t.indexOf(']');
    return trimmed(close < 0 ? t.mid(1) : t.mid(1, close - 1), e);
}

// For a "key=value" line, the key; otherwise a null string.
QString keyName(const QByteArray& line, Encoding e) {
    const int eq = line.indexOf('=');
    if (eq < 0) return QString();
    const QByteArray t = line.trimmed();
    if (t.startsWith(';')) return QString();
    return trimmed(line.left(eq), e);
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index of the first line after the header of `section`, or -1.
int findSection(const Parsed& p, const QString& section) {
    for (int i = 0; i < p.lines.size(); ++i) {
        const QString name = sectionName(p.lines[i], p.encoding);
        if (!name.isNull() && same(name, section)) return i + 1;
    }
    return -1;
}

// One past the last line that belongs to the section starting at `first`.
int sectionEnd(const Parsed& p, int first) {
    int i = first;
    while (i < p.lines.size() && sectionName(p.lines[i], p.encoding).isNull()) ++i;
    return i;
}

// Reads a regular file whole. Anything else (a folder, a pipe, a device) is
// refused without waiting on it.
bool readFile(const QString& file, QByteArray* bytes) {
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bytes->clear();
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes->append(buffer, n);
    }
    ::close(fd);
    return ok;
}

// Replace the file as a whole: a temporary file in the same folder, flushed to
// disk, renamed over the old one. A failure at any point leaves the old file.
bool replaceFile(const QString& file, const QByteArray& bytes) {
    struct stat old {};
    const bool existed = ::stat(QFile::encodeName(file).constData(), &old) == 0;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // The settings file holds the password: a new one is for its owner alone.
    if (!existed && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.cancelWriting();
        return false;
    }
    if (existed) {
        // The new file takes the old one's owner, group and mode: a write by
        // root (a run under sudo) must not leave the user a file of root's.
        // Without the right to give it away, the group alone is kept.
        if (::fchown(out.handle(), old.st_uid, old.st_gid) != 0) {
            const int ignored = ::fchown(out.handle(), uid_t(-1), old.st_gid);
            (void)ignored;
        }
        ::fchmod(out.handle(), old.st_mode & 07777);
    }
    if (out.write(bytes) != bytes.size() || !out.flush() || ::fsync(out.handle()) != 0) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool safeName(const QString& text) {
    return !text.trimmed().isEmpty() && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

}  // namespace

QString IniFileProfile::getString(const QString& section, const QString& key, const QString& defaultValue,
                                  int size, const QString& file) {
    QString value = defaultValue;
    QByteArray bytes;
    if (readFile(file, &bytes)) {
        const Parsed p = parse(bytes);
        const int first = findSection(p, section);
        if (first >= 0) {
            const int end = sectionEnd(p, first);
            for (int i = first; i < end; ++i) {
                const QString name = keyName(p.lines[i], p.encoding);
                if (!name.isNull() && same(name, key)) {
                    const QByteArray& l = p.lines[i];
                    value = trimmed(l.mid(l.indexOf('=') + 1), p.encoding);
                    break;
                }
            }
        }
    }
    return value.left(qMax(0, size - 1));
}

bool IniFileProfile::writeString(const QString& section, const QString& key, const QString& value,
                                 const QString& file) {
    // A line break in any part would put text of the caller's on a line of its
    // own, where it reads as another key or section.
    if (!safeName(section) || !safeName(key) || key.contains(QLatin1Char('=')) ||
        value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return false;

    QByteArray bytes;
    if (QFileInfo::exists(file) && !readFile(file, &bytes)) return false;
    Parsed p = parse(bytes);
    const QByteArray entry = encode(key, p.encoding) + '=' + encode(value, p.encoding);

    const int first = findSection(p, section);
    if (first < 0) {
        if (!p.lines.isEmpty() && !p.lines.last().trimmed().isEmpty()) p.lines.append(QByteArray());
        p.lines.append('[' + encode(section, p.encoding) + ']');
        p.lines.append(entry);
    } else {
        const int end = sectionEnd(p, first);
        int found = -1;
        int lastFilled = first - 1;
        for (int i = first; i < end; ++i) {
            if (!p.lines[i].trimmed().isEmpty()) lastFilled = i;
            const QString name = keyName(p.lines[i], p.encoding);
            if (found < 0 && !name.isNull() && same(name, key)) found = i;
        }
        if (found >= 0)
            p.lines[found] = entry;
        else
            p.lines.insert(lastFilled + 1, entry);
    }

    QByteArray out;
    for (int i = 0; i < p.lines.size(); ++i) {
        out += p.lines[i];
        if (i + 1 < p.lines.size() || p.endsWithEol) out += p.eol;
    }
    return replaceFile(file, toFile(out, p.encoding));
}

bool ProfileFileUnreadable(const QString& file) {
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) return false;
    QByteArray ignored;
    return !readFile(file, &ignored);
}

namespace {
ProfileService* g_profile = nullptr;
}

ProfileService& profile() {
    static IniFileProfile files;
    return g_profile ? *g_profile : files;
}

void setProfile(ProfileService* service) { g_profile = service; }

}  // namespace platform
