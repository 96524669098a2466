#pragma once
// The lock password as the keeper checks it when it has to take the password
// itself: read from the settings file's [KTVR] Xcryptpass, and compared with
// the typed text the same way the program compares it. Plain C++ and
// libsodium only: the keeper links no Qt.
#include <cstddef>
#include <string>

namespace keeper {

enum class PasswordForm { None, Hash, Legacy, Unreadable };

struct StoredPassword {
    PasswordForm form = PasswordForm::Unreadable;
    std::string value;  // the stored text, UTF-8

    // A legacy value is the password itself, only re-encoded: wiped when it goes.
    ~StoredPassword();
};

// The largest settings file the keeper reads. The program's own files are a
// few hundred bytes; a larger one reads as Unreadable, never as "no password".
inline constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;

// Reads Xcryptpass from the settings file at `path`. A file that cannot be
// read gives Unreadable, never None.
StoredPassword ReadStoredPassword(const char* path);

// The [KTVR] `key` of the settings file at `path` reads exactly "True", as
// the program reads it. A file that cannot be read gives false.
bool SettingIsTrue(const char* path, const char* key);

// The typed text (UTF-8) equals the password.
bool PasswordMatches(const StoredPassword& stored, const char* typed, std::size_t length);

}  // namespace keeper
