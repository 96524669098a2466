/*
 * Carries profile reads and writes to the core functions, converting Qt strings to UTF-16 and file
 * names to the system's encoding, and wipes its UTF-16 copies of values because one may be a
 * password.
 */
#include "services/settings/ProfileFile.h"

#include <QFile>

#include "core/ProfileFile.h"
#include "core/Text.h"

namespace platform {
namespace {

std::string NativePath(const QString& file) { return QFile::encodeName(file).toStdString(); }

}  // namespace

QString IniFileProfile::getString(const QString& section, const QString& key, const QString& defaultValue, int size,
                                  const QString& file) {
    std::optional<std::u16string> found =
        core::ReadProfileValue(NativePath(file), section.toStdU16String(), key.toStdU16String());
    QString value = found ? QString::fromStdU16String(*found) : defaultValue;
    if (found) core::Wipe(*found);
    // `size` leaves room for a terminator, as a C buffer would: 255 gives at most 254 characters,
    // and 0 or less gives an empty string. The default value is cut too.
    return value.left(qMax(0, size - 1));
}

bool IniFileProfile::writeString(const QString& section, const QString& key, const QString& value,
                                 const QString& file) {
    std::u16string text = value.toStdU16String();
    const bool written =
        core::WriteProfileValue(NativePath(file), section.toStdU16String(), key.toStdU16String(), text);
    core::Wipe(text);
    return written;
}

bool ProfileFileUnreadable(const QString& file) {
    std::string bytes;
    const core::FileRead read = core::ReadProfileBytes(NativePath(file), &bytes);
    core::Wipe(bytes);
    // A missing file is not among these results, so it counts as readable.
    return read == core::FileRead::Unreadable || read == core::FileRead::TooLarge;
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
