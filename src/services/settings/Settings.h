#pragma once
// The settings file ktvr.ini beside the program, section "KTVR". Nothing is
// cached: every reader reads the key when it needs it, every change is
// written at once.
#include <QString>

namespace settings {

inline const QString kSection = QStringLiteral("KTVR");

// Keys of section "KTVR".
inline const QString Xchk1 = QStringLiteral("Xchk1");          // lock at start-up
inline const QString Xchk2 = QStringLiteral("Xchk2");          // start with the session
inline const QString Xchk3 = QStringLiteral("Xchk3");          // sound effects
inline const QString Xtimepass = QStringLiteral("Xtimepass");  // seconds to type the password
inline const QString Xtimes = QStringLiteral("Xtimes");        // completed unlocks
inline const QString Xcryptpass = QStringLiteral("Xcryptpass");
inline const QString Xdate = QStringLiteral("Xdate");  // date of the last "Lock System"
inline const QString name1 = QStringLiteral("name1");  // power-loss flag

inline const QString kTrue = QStringLiteral("True");
inline const QString kFalse = QStringLiteral("False");

// The path of ktvr.ini, built afresh from the program's folder.
QString SettingsFilePath();

// The settings file is there but cannot be read (no right to, or not a
// regular file): nothing it holds, the password above all, can be known.
bool SettingsFileUnreadable();

// Removes what an interrupted write of the settings file left beside it: the
// temporary copies ("ktvr.ini.XXXXXX") that a kill between writing and
// renaming leaves, each holding the password hash. Only the running copy of
// the program may call it, as no other write can be under way then.
void RemoveStaleTemporaryCopies();

// At most 254 characters of the value; the empty text when there is none.
QString ReadIniValue(const QString& section, const QString& key, const QString& filePath);
// Non-zero when the value reached the file.
short WriteIniValue(const QString& section, const QString& key, const QString& value, const QString& filePath);

// Section "KTVR" of ktvr.ini.
QString ReadSetting(const QString& key);
short WriteSetting(const QString& key, const QString& value);

// A flag is set only when its text is exactly "True".
inline bool IsSet(const QString& flagText) { return flagText == kTrue; }
inline QString FlagText(bool set) { return set ? kTrue : kFalse; }

}  // namespace settings
