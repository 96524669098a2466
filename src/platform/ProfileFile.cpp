#include "platform/ProfileFile.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <unistd.h>  // for fsync

#include "platform/AnsiCodePage.h"

namespace platform {
namespace {

struct Parsed {
    QList<QByteArray> lines;
    QByteArray eol = "\n";
    bool endsWithEol = true;
};

Parsed parse(const QByteArray& bytes) {
    Parsed p;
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

QString trimmed(const QByteArray& bytes) { return fromAnsi(bytes).trimmed(); }

// The name of a "[section]" line, or a null string for any other line.
QString sectionName(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (!t.startsWith('[')) return QString();
    const int close = t.indexOf(']');
    return trimmed(close < 0 ? t.mid(1) : t.mid(1, close - 1));
}

// For a "key=value" line, the key; otherwise a null string.
QString keyName(const QByteArray& line) {
    const int eq = line.indexOf('=');
    if (eq < 0) return QString();
    const QByteArray t = line.trimmed();
    if (t.startsWith(';')) return QString();
    return trimmed(line.left(eq));
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index of the first line after the header of `section`, or -1.
int findSection(const Parsed& p, const QString& section) {
    for (int i = 0; i < p.lines.size(); ++i) {
        const QString name = sectionName(p.lines[i]);
        if (!name.isNull() && same(name, section)) return i + 1;
    }
    return -1;
}

// One past the last line that belongs to the section starting at `first`.
int sectionEnd(const Parsed& p, int first) {
    int i = first;
    while (i < p.lines.size() && sectionName(p.lines[i]).isNull()) ++i;
    return i;
}

bool readFile(const QString& file, QByteArray* bytes) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

// Replace the file as a whole: a temporary file in the same folder, flushed to
// disk, renamed over the old one. A failure at any point leaves the old file.
bool replaceFile(const QString& file, const QByteArray& bytes) {
    const bool existed = QFile::exists(file);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // The settings file holds the password: a new one is for its owner alone.
    if (!existed && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.cancelWriting();
        return false;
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
                const QString name = keyName(p.lines[i]);
                if (!name.isNull() && same(name, key)) {
                    const QByteArray& l = p.lines[i];
                    value = trimmed(l.mid(l.indexOf('=') + 1));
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
    if (QFile::exists(file) && !readFile(file, &bytes)) return false;
    Parsed p = parse(bytes);
    const QByteArray entry = toAnsi(key) + '=' + toAnsi(value);

    const int first = findSection(p, section);
    if (first < 0) {
        if (!p.lines.isEmpty() && !p.lines.last().trimmed().isEmpty()) p.lines.append(QByteArray());
        p.lines.append('[' + toAnsi(section) + ']');
        p.lines.append(entry);
    } else {
        const int end = sectionEnd(p, first);
        int found = -1;
        int lastFilled = first - 1;
        for (int i = first; i < end; ++i) {
            if (!p.lines[i].trimmed().isEmpty()) lastFilled = i;
            const QString name = keyName(p.lines[i]);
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
    return replaceFile(file, out);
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
