/*
 * Ties the settings file's path and section to the profile service, so that callers pass only a
 * key, and clears away temporary copies an interrupted write left beside the file.
 */
#include "services/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "services/settings/ProfileFile.h"
#include "services/settings/ProgramFolder.h"

namespace settings {

QString SettingsFilePath() { return platform::userFile(QStringLiteral("ktvr.ini")); }

bool SettingsFileUnreadable() { return platform::ProfileFileUnreadable(SettingsFilePath()); }

void RemoveStaleTemporaryCopies() {
    const QFileInfo settings(SettingsFilePath());
    QDir folder = settings.absoluteDir();
    // Exactly the names the atomic write makes: the file's name, a dot and
    // six letters or digits.
    static const QRegularExpression copy(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QString prefix = settings.fileName();
    // The wildcard takes any six characters, so the pattern below decides: "ktvr.ini.a1B2c3" is
    // removed, while "ktvr.ini.old-12" is listed but kept for its dash.
    for (const QFileInfo& entry :
         folder.entryInfoList({prefix + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden)) {
        if (entry.isSymLink() || !entry.isFile()) continue;
        if (!copy.match(entry.fileName().mid(prefix.size())).hasMatch()) continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

QString ReadIniValue(const QString& section, const QString& key, const QString& filePath) {
    // A missing key gives a null string, which also tests as empty. The 255 includes a terminator,
    // so a longer value comes back cut to 254 characters.
    return platform::profile().getString(section, key, QString(), 255, filePath);
}

short WriteIniValue(const QString& section, const QString& key, const QString& value, const QString& filePath) {
    return platform::profile().writeString(section, key, value, filePath) ? 1 : 0;
}

QString ReadSetting(const QString& key) { return ReadIniValue(kSection, key, SettingsFilePath()); }

short WriteSetting(const QString& key, const QString& value) {
    return WriteIniValue(kSection, key, value, SettingsFilePath());
}

}  // namespace settings
