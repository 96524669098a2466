#pragma once
// The lock password as the settings file keeps it: `Xcryptpass` in the one
// [KTVR] section, as a salted Argon2id hash, or, in files written before
// hashing, under the old reversible encoding. This is the one place that says
// what the file's password is and whether a typed text matches it; the lock
// screen, the password window, the entry and the keeper all ask here.
//
// The lock opens to an empty entry only when the owner chose no password: a
// text file of at most kMaxProfileFileBytes, holding exactly one [KTVR]
// section with exactly one Xcryptpass whose value is empty. Anything else
// that gives no clear password (no file, no section or key, either of them
// twice, bytes no text file holds, a value that is neither form) is damaged:
// nothing matches it, and no lock is taken with it.
#include <string>
#include <string_view>

namespace core {

inline constexpr std::u16string_view kSettingsSection = u"KTVR";
inline constexpr std::u16string_view kPasswordKey = u"Xcryptpass";

enum class PasswordForm { None, Hash, Legacy, Damaged };

// Why a stored password is damaged, for the message that says what to do.
enum class PasswordProblem {
    None,
    NoFile,           // the settings file is not there
    Unreadable,       // there, but cannot be read: no right to, or not a regular file
    TooLarge,         // over kMaxProfileFileBytes
    NotText,          // bytes no settings file holds
    SectionMissing,   // no [KTVR] section
    SectionRepeated,  // more than one
    KeyMissing,       // no Xcryptpass in it
    KeyRepeated,      // more than one
    ValueDamaged,     // a value that is neither a hash this program could have written nor a typeable old encoding
};

class StoredPassword {
public:
    StoredPassword() = default;
    StoredPassword(StoredPassword&& other) noexcept;
    StoredPassword& operator=(StoredPassword&& other) noexcept;
    StoredPassword(const StoredPassword&) = delete;
    StoredPassword& operator=(const StoredPassword&) = delete;
    ~StoredPassword();

    PasswordForm form() const { return form_; }
    PasswordProblem problem() const { return problem_; }
    bool isDamaged() const { return form_ == PasswordForm::Damaged; }

    // Builds one from the stored value alone (as the key holds it, trimmed);
    // the file around it is taken as sound.
    static StoredPassword FromStoredValue(std::u16string_view value);
    static StoredPassword Damaged(PasswordProblem problem);

    // The stored value: the hash, or the old encoding (wiped when it goes).
    const std::u16string& storedValue() const { return value_; }

private:
    PasswordForm form_ = PasswordForm::Damaged;
    PasswordProblem problem_ = PasswordProblem::NoFile;
    std::u16string value_;
};

// What the settings file at `path` holds as the lock password. Reads the file
// once, never more than kMaxProfileFileBytes of it.
StoredPassword ReadStoredPassword(const std::string& path);
// The same for a file's contents already read (at most kMaxProfileFileBytes).
StoredPassword StoredPasswordInFile(std::string_view bytes);

// The typed text (UTF-8) is the password, exactly. Nothing matches a damaged
// password; only the empty text matches no password. A hash check costs at
// most kMaxHashCost (well under a second): run it off a window's thread.
bool PasswordMatches(const StoredPassword& stored, std::string_view typedUtf8);

// The cost new hashes are made with: 24 passes over 3 MiB, about 15 ms a
// check on a 2-core machine of 2024, and 3 MiB keeps the locked program's
// peak memory low (bench/hash_cost.sh prints both, and the largest cost). Stored hashes carry their
// own cost, so changing these affects new passwords only.
inline constexpr unsigned long long kHashPasses = 24;
inline constexpr std::size_t kHashMemoryBytes = 3u * 1024 * 1024;

// The largest cost a stored hash may ask for: memory (KiB) times passes of
// 256 MiB, at most 64 MiB of memory and 64 passes; a check then takes at most
// about a quarter of a second on the same machine, three times as long as a
// check of the program's own. A hash asking for more is taken as damaged: a
// check of the largest that Argon2id allows would hold the lock for minutes
// with the right password typed.
inline constexpr unsigned long long kMaxHashCost = 256ull * 1024;
inline constexpr unsigned long long kMaxHashMemoryKiB = 64ull * 1024;
inline constexpr unsigned long long kMaxHashPasses = 64;

// A fresh salted hash of `passwordUtf8` at the cost above, as stored; empty
// when hashing failed.
std::string HashPassword(std::string_view passwordUtf8);
// The same hash with the salt given (kHashSaltBytes of it) in place of a
// fresh one, so that the same password gives the same text each time: for
// the installed settings file only, whose initial password is public anyway.
// Empty when hashing failed or the salt is not kHashSaltBytes long.
inline constexpr std::size_t kHashSaltBytes = 16;
std::string HashPasswordWithSalt(std::string_view passwordUtf8, std::string_view salt);

// The old reversible encoding: each character's code-page code c (a character
// outside the code page counts as '?') becomes c * 2 + 3, in reverse order.
// Decoding halves and rounds halves to the even neighbour. False when a code
// falls outside the code page, or the text is longer than 32767 characters.
inline constexpr int kLegacyMultiplier = 2;
inline constexpr int kLegacyAddend = 3;
bool LegacyEncode(std::u16string_view text, bool encode, std::u16string* result);

// Made ready for a new password to be stored in the settings file at
// `path`: a file that holds something other than a settings file (bytes no
// text file holds, more than kMaxProfileFileBytes, [KTVR] twice) is moved
// aside to `path` + ".damaged", replacing an older one there, so that the
// new password goes into a new file. Setting a password is the way out of a
// damaged file: it must leave one that reads. False when the damaged file
// could not be moved; true when it was, or nothing had to be.
bool SetAsideDamagedSettingsFile(const std::string& path);

// Whether the settings file at `path` says `key` is exactly "True" in its
// [KTVR] section, as the program reads its flags.
bool SettingIsTrue(const std::string& path, std::u16string_view key);

}  // namespace core
