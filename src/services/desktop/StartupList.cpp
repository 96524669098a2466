#include "services/desktop/StartupList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {
namespace {

// A value of type string in a desktop entry: backslashes doubled, and the
// characters that would end the line written as escapes.
QString escapeString(const QString& text) {
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
            case '\\': out += QStringLiteral("\\\\"); break;
            case '\n': out += QStringLiteral("\\n"); break;
            case '\r': out += QStringLiteral("\\r"); break;
            case '\t': out += QStringLiteral("\\t"); break;
            default: out += c;
        }
    }
    if (out.startsWith(QLatin1Char(' '))) out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

// The program as the one argument of Exec: quoted whole, with the characters
// that stay special inside quotes escaped, and percent signs doubled so that
// none reads as a field code. The string escapes apply on top of this.
QString execArgument(const QString& path) {
    QString quoted = QStringLiteral("\"");
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

}  // namespace

XdgAutostart::XdgAutostart(QString configFolder) : configFolder_(std::move(configFolder)) {}

QString XdgAutostart::entryPath() const {
    QString config = configFolder_;
    if (config.isEmpty()) {
        // A relative $XDG_CONFIG_HOME is to be ignored; the home folder's
        // .config stands then. Without a home folder there is no autostart
        // folder either (Qt would offer "/" as the home).
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QString home = qEnvironmentVariable("HOME");
        if (QDir::isAbsolutePath(xdg)) config = xdg;
        else if (QDir::isAbsolutePath(home) && home != QStringLiteral("/"))
            config = QDir(home).filePath(QStringLiteral(".config"));
    }
    if (!QDir::isAbsolutePath(config)) return QString();
    return QDir(config).filePath(QStringLiteral("autostart/ktvr.desktop"));
}

QByteArray XdgAutostart::desktopEntry(const QString& programPath) {
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=KTVR\n"
                             "Comment=Kestrovane System Lock\n"
                             "Exec=%1\n"
                             "TryExec=%2\n"
                             "Terminal=false\n")
                             .arg(execArgument(programPath), escapeString(programPath));
    return text.toUtf8();
}

bool XdgAutostart::add(const QString& programPath) {
    const QString path = entryPath();
    // A "%" in the program's path is escaped as the entry format says, yet
    // some desktops then look for a program of another name: such a path is
    // not entered rather than entered and never started.
    if (path.isEmpty() || programPath.contains(QLatin1Char('%'))) return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // Written whole or not at all: a half-written entry would start nothing.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = desktopEntry(programPath);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool XdgAutostart::remove(const QString&) {
    // The entry is ours alone, whichever copy of the program wrote it.
    const QString path = entryPath();
    return !path.isEmpty() && (!QFileInfo::exists(path) || QFile::remove(path));
}

namespace {
StartupList* g_list = nullptr;
}

StartupList& startupList() {
    static XdgAutostart real;
    return g_list ? *g_list : real;
}

void setStartupList(StartupList* list) { g_list = list; }

}  // namespace platform
