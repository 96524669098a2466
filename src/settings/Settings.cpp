/*
 * Passes text values to and from an ini file through the platform's profile service. The setting
 * functions fix the section to KTVR and work out the path again at each call.
 */
#include "settings/Settings.h"

#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"

namespace settings {

QString SettingsFilePath() { return platform::programFile(QStringLiteral("ktvr.ini")); }

QString ReadIniValue(const QString& section, const QString& key, const QString& filePath) {
    // The limit of 255 yields at most 254 characters; a missing key gives the empty default.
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
