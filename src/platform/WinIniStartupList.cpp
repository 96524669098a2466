#include "platform/WinIniStartupList.h"

#include "platform/FindFile.h"
#include "platform/ProfileFile.h"

namespace platform {
namespace {

const QString kWindows = QStringLiteral("windows");
const QString kLoad = QStringLiteral("load");
const QString kWinIni = QStringLiteral("win.ini");

// Where `programPath` stands in `value` as a whole entry (blanks or the ends
// of the text on both sides), from `from` on; -1 when it does not. Windows
// file names match in any letter case.
qsizetype findEntry(const QString& value, const QString& programPath, qsizetype from = 0) {
    if (programPath.isEmpty()) return -1;
    for (qsizetype at = value.indexOf(programPath, from, Qt::CaseInsensitive); at >= 0;
         at = value.indexOf(programPath, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + programPath.size();
        const bool startsEntry = at == 0 || value[at - 1].isSpace();
        const bool endsEntry = end == value.size() || value[end].isSpace();
        if (startsEntry && endsEntry) return at;
    }
    return -1;
}

// The whole value of "load". The settings reader stops at 254 characters, and
// writing back a list cut short would drop other programs from it.
QString readLoad(const QString& winIni) {
    return profile().getString(kWindows, kLoad, QString(), 32768, winIni);
}

bool writeLoad(const QString& winIni, const QString& value) {
    return profile().writeString(kWindows, kLoad, value, winIni);
}

}  // namespace

QString LoadListWith(const QString& value, const QString& programPath) {
    if (findEntry(value, programPath) >= 0) return value;
    return value.trimmed().isEmpty() ? programPath : value + QLatin1Char(' ') + programPath;
}

QString LoadListWithout(const QString& value, const QString& programPath) {
    QString out = value;
    for (qsizetype at = findEntry(out, programPath); at >= 0; at = findEntry(out, programPath, at)) {
        qsizetype end = at + programPath.size();
        // Take the blanks after the entry with it; the last entry takes the
        // blanks before it instead.
        while (end < out.size() && out[end].isSpace()) ++end;
        if (end == out.size())
            while (at > 0 && out[at - 1].isSpace()) --at;
        out.remove(at, end - at);
    }
    return out;
}

WinIniStartupList::WinIniStartupList(QString startFolder) : startFolder_(std::move(startFolder)) {}

void WinIniStartupList::locate() {
    try {
        WinIniPath = FindFile(startFolder_, kWinIni) + kWinIni;
    } catch (const FileSystemError&) {
        // The search broke off; the last win.ini found still stands.
    }
}

bool WinIniStartupList::add(const QString& programPath) {
    // No search has worked yet: there is no file to write to.
    if (WinIniPath.isEmpty()) return false;
    const QString before = readLoad(WinIniPath);
    const QString after = LoadListWith(before, programPath);
    if (after == before) return true;
    return writeLoad(WinIniPath, after);
}

bool WinIniStartupList::remove(const QString& programPath) {
    if (WinIniPath.isEmpty()) return false;
    const QString before = readLoad(WinIniPath);
    const QString after = LoadListWithout(before, programPath);
    if (after == before) return true;
    // A list that named only us keeps its key, with an empty value.
    return writeLoad(WinIniPath, after);
}

}  // namespace platform
