#pragma once
// Profile (INI) files: the service the settings file and the start-up list are
// kept through, over the core's reader and writer (core/ProfileFile.h), which
// the program's entry and its lock keeper read the settings file with too.
// Sections and keys match without regard to letter case, a missing file,
// section or key reads as the default, and a write replaces the key in place,
// keeping every other line of the file as it was.
#include <QString>

namespace platform {

class ProfileService {
public:
    virtual ~ProfileService() = default;
    // The value of `key` in `section` of `file`, or `defaultValue` when there
    // is none, cut to at most `size - 1` characters.
    virtual QString getString(const QString& section, const QString& key, const QString& defaultValue, int size,
                              const QString& file) = 0;
    // Writes or replaces the key, creating the file and the section as needed.
    // Returns false when the value did not reach the file; the old file is then
    // left as it was.
    virtual bool writeString(const QString& section, const QString& key, const QString& value, const QString& file) = 0;
};

// The INI files on disk, in the 8-bit code page, replaced atomically; none
// larger than core::kMaxProfileFileBytes is read or written.
class IniFileProfile : public ProfileService {
public:
    QString getString(const QString& section, const QString& key, const QString& defaultValue, int size,
                      const QString& file) override;
    bool writeString(const QString& section, const QString& key, const QString& value, const QString& file) override;
};

// True when `file` is there but cannot be read as a regular file: no right to
// read it, a folder, a pipe or another special file (never waited on), or
// larger than core::kMaxProfileFileBytes.
bool ProfileFileUnreadable(const QString& file);

// The service in use; tests may install another (nullptr restores the files).
ProfileService& profile();
void setProfile(ProfileService* service);

}  // namespace platform
