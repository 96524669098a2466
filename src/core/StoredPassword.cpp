/*
 * Turns the bytes of a settings file into a verdict on its lock password and checks typed texts
 * against it. Data passes from the file read through the section and key counts to the value
 * itself, and ends in a move-only object whose form decides how a typed text is compared. A
 * failure on the way becomes a Damaged form with its reason, which matches nothing. The hashing
 * functions produce the same text layout that the parser here accepts, and the old encoding is
 * decoded for files that still hold it. Buffers that carried a password are wiped after use.
 */
#include "core/StoredPassword.h"

#include <sodium.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "core/ProfileFile.h"
#include "core/Text.h"

namespace core {
namespace {

// The static runs sodium_init once, on the first call, and keeps its outcome for the life of the
// process. sodium_init gives 0 or 1 on success and -1 on failure, hence the test for >= 0.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Takes `text` off the front of `s`, or leaves `s` alone on a mismatch. substr stops at the end,
// so a shorter `s` merely compares unequal.
bool Literal(std::string_view& s, std::string_view text) {
    if (s.substr(0, text.size()) != text) return false;
    s.remove_prefix(text.size());
    return true;
}

// [1-9][0-9]{0,8}
bool Number(std::string_view& s, unsigned long long* n) {
    // Refusing a leading '0' leaves one spelling per number: "03072" fails where "3072" passes.
    if (s.empty() || s.front() < '1' || s.front() > '9') return false;
    *n = 0;
    for (int digits = 0; !s.empty() && s.front() >= '0' && s.front() <= '9'; s.remove_prefix(1)) {
        // Nine digits at most keep the value below 10^9, so it cannot overflow.
        if (++digits > 9) return false;
        *n = *n * 10 + unsigned(s.front() - '0');
    }
    return true;
}

// Checks the alphabet and length only; the bits are left to libsodium. Unpadded, 16 bytes take 22
// characters (128 / 6, rounded up) and 32 bytes take 43.
bool Base64(std::string_view& s, std::size_t count) {
    if (s.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = s[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
            return false;
    }
    s.remove_prefix(count);
    return true;
}

// Exactly what crypto_pwhash_str writes for Argon2id (version 19, memory in
// KiB, passes, one lane, 16-byte salt, 32-byte hash, unpadded Base64), at a
// cost this program could have chosen: a changed label or lane count would
// match no password ever, and a large cost would stall every check.
bool UsableHash(const std::string& hash) {
    std::string_view s = hash;
    unsigned long long memory = 0, passes = 0;
    // Each step eats its part of `s`, so their order is the layout of the hash, and the closing
    // empty() refuses trailing text.
    const bool form = Literal(s, "$argon2id$v=19$m=") && Number(s, &memory) && Literal(s, ",t=") &&
                      Number(s, &passes) && Literal(s, ",p=1$") && Base64(s, 22) && Literal(s, "$") && Base64(s, 43) &&
                      s.empty();
    // The product is in KiB times passes. The program's own cost is 3072 * 24 = 73728, against a
    // limit of 262144; 65536 KiB with 4 passes is just allowed, with 5 it is not. Argon2 needs at
    // least 8 KiB for a lane.
    if (!form || memory < 8 || memory > kMaxHashMemoryKiB || passes > kMaxHashPasses || memory * passes > kMaxHashCost)
        return false;
    // libsodium's own reading of it: -1 for anything it could not verify
    // against (unused bits set in the last digit, for one).
    return SodiumReady() && crypto_pwhash_str_needs_rehash(hash.c_str(), kHashPasses, kHashMemoryBytes) != -1;
}

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The old encoding's password, when it is one a person can type: no control
// character comes out of a value the program wrote.
bool DecodeLegacy(std::u16string_view stored, std::u16string* password) {
    // A stored character outside the code page is refused here too: it counts as '?' (63), decodes
    // to (63 - 3) / 2 = 30, and that is a control character.
    if (!LegacyEncode(stored, false, password)) return false;
    for (const char16_t c : *password)
        if (IsControl(c)) {
            Wipe(*password);
            return false;
        }
    return true;
}

}  // namespace

// The value is copied rather than moved, so that the source still holds its text and can be wiped.
StoredPassword::StoredPassword(StoredPassword&& other) noexcept
    : form_(other.form_), problem_(other.problem_), value_(other.value_) {
    Wipe(other.value_);
}

StoredPassword& StoredPassword::operator=(StoredPassword&& other) noexcept {
    // Without this test, assigning an object to itself would wipe the value before copying it.
    if (this != &other) {
        Wipe(value_);
        form_ = other.form_;
        problem_ = other.problem_;
        value_ = other.value_;
        Wipe(other.value_);
    }
    return *this;
}

StoredPassword::~StoredPassword() { Wipe(value_); }

StoredPassword StoredPassword::Damaged(PasswordProblem problem) {
    StoredPassword p;
    p.form_ = PasswordForm::Damaged;
    p.problem_ = problem;
    return p;
}

// The prefix alone picks the branch: a value starting with "$argon2" that is no usable hash is
// damaged, and is not tried as the old encoding.
StoredPassword StoredPassword::FromStoredValue(std::u16string_view value) {
    StoredPassword p;
    // A new object starts as Damaged with NoFile, so the problem has to be cleared before a sound
    // form is set.
    p.problem_ = PasswordProblem::None;
    if (value.empty()) {
        p.form_ = PasswordForm::None;
        return p;
    }
    p.value_.assign(value);
    if (value.substr(0, 7) == u"$argon2") {
        const std::string hash = ToUtf8(value);
        p.form_ = UsableHash(hash) ? PasswordForm::Hash : PasswordForm::Damaged;
    } else {
        // Decoded only to learn whether it can be; the object keeps the encoded value.
        std::u16string decoded;
        p.form_ = DecodeLegacy(value, &decoded) ? PasswordForm::Legacy : PasswordForm::Damaged;
        Wipe(decoded);
    }
    if (p.form_ == PasswordForm::Damaged) p.problem_ = PasswordProblem::ValueDamaged;
    return p;
}

// The checks run from the outside in, and the first to fail names the problem. Repeats are refused
// because value() would silently take the first one.
StoredPassword StoredPasswordInFile(std::string_view bytes) {
    const ProfileFile file(bytes);
    if (!file.isText()) return StoredPassword::Damaged(PasswordProblem::NotText);
    switch (file.sectionCount(kSettingsSection)) {
        case 0: return StoredPassword::Damaged(PasswordProblem::SectionMissing);
        case 1: break;
        default: return StoredPassword::Damaged(PasswordProblem::SectionRepeated);
    }
    switch (file.keyCount(kSettingsSection, kPasswordKey)) {
        case 0: return StoredPassword::Damaged(PasswordProblem::KeyMissing);
        case 1: break;
        default: return StoredPassword::Damaged(PasswordProblem::KeyRepeated);
    }
    // A hash the program writes is 97 characters (31 of parameters, 22 of salt, a '$', 43 of
    // hash), so the cut below does not reach it.
    std::u16string value = file.value(kSettingsSection, kPasswordKey).value_or(std::u16string());
    // As every value is read: at most kMaxValueUnits of it.
    if (value.size() > kMaxValueUnits) value.resize(kMaxValueUnits);
    StoredPassword stored = StoredPassword::FromStoredValue(value);
    Wipe(value);
    return stored;
}

StoredPassword ReadStoredPassword(const std::string& path) try {
    std::string bytes;
    switch (ReadProfileBytes(path, &bytes)) {
        case FileRead::Read: break;
        case FileRead::Missing: return StoredPassword::Damaged(PasswordProblem::NoFile);
        case FileRead::Unreadable: return StoredPassword::Damaged(PasswordProblem::Unreadable);
        case FileRead::TooLarge: return StoredPassword::Damaged(PasswordProblem::TooLarge);
    }
    StoredPassword stored = StoredPasswordInFile(bytes);
    Wipe(bytes);
    return stored;
} catch (...) {
    return StoredPassword::Damaged(PasswordProblem::Unreadable);  // out of memory: nothing can be known
}

bool PasswordMatches(const StoredPassword& stored, std::string_view typed) {
    switch (stored.form()) {
        case PasswordForm::Damaged: return false;
        case PasswordForm::None: return typed.empty();
        case PasswordForm::Hash: {
            // Passwords are hashed as well-formed UTF-8: nothing else is a text.
            bool malformed = false;
            std::u16string check = FromUtf8(typed, &malformed);
            Wipe(check);
            if (malformed || !SodiumReady()) return false;
            // The salt and cost are read from the stored text, so hashes made at another cost
            // still verify.
            const std::string hash = ToUtf8(stored.storedValue());
            return crypto_pwhash_str_verify(hash.c_str(), typed.data(), typed.size()) == 0;
        }
        case PasswordForm::Legacy: {
            bool malformed = false;
            std::u16string typedText = FromUtf8(typed, &malformed), password;
            bool same = false;
            // The stored value is decoded instead of the typed text being encoded: encoding turns
            // characters outside the code page into '?', and they would then match a real '?'.
            // Sizes are compared first because sodium_memcmp takes one length for both.
            if (!malformed && DecodeLegacy(stored.storedValue(), &password) && typedText.size() == password.size())
                same = sodium_memcmp(typedText.data(), password.data(), password.size() * sizeof(char16_t)) == 0;
            Wipe(typedText);
            Wipe(password);
            return same;
        }
    }
    return false;
}

std::string HashPassword(std::string_view password) {
    if (!SodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str draws a random salt itself and ends its text with a NUL, which the
    // returned string is built from.
    if (crypto_pwhash_str(out, password.data(), password.size(), kHashPasses, kHashMemoryBytes) != 0) return {};
    return out;
}

std::string HashPasswordWithSalt(std::string_view password, std::string_view salt) {
    static_assert(kHashSaltBytes == crypto_pwhash_SALTBYTES);
    // The text states the memory in whole KiB; a remainder would make it differ from the memory
    // really used, and the hash would not verify.
    static_assert(kHashMemoryBytes % 1024 == 0);
    if (!SodiumReady() || salt.size() != kHashSaltBytes) return {};
    unsigned char hash[32];
    if (crypto_pwhash(hash, sizeof hash, password.data(), password.size(),
                      reinterpret_cast<const unsigned char*>(salt.data()), kHashPasses, kHashMemoryBytes,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    // Written as crypto_pwhash_str writes its own: the parameters, then salt
    // and hash in unpadded Base64.
    auto base64 = [](const unsigned char* bytes, std::size_t size) {
        const int variant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
        // The macro counts the closing NUL: 23 for the salt's 16 bytes, cut to 22 below.
        std::string out(sodium_base64_ENCODED_LEN(size, variant), '\0');
        sodium_bin2base64(out.data(), out.size(), bytes, size, variant);
        out.resize(std::char_traits<char>::length(out.c_str()));
        return out;
    };
    std::string out =
        "$argon2id$v=19$m=" + std::to_string(kHashMemoryBytes / 1024) + ",t=" + std::to_string(kHashPasses) + ",p=1$";
    out += base64(reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
    out += '$';
    out += base64(hash, sizeof hash);
    Wipe(hash, sizeof hash);
    return out;
}

// Nothing is stored in `result` until the whole text has passed, so a failure leaves it as it was.
bool LegacyEncode(std::u16string_view text, bool encode, std::u16string* result) {
    const std::size_t n = text.size();
    if (n > 32767) return false;
    std::u16string out(n, u' ');
    for (std::size_t i = 0; i < n; ++i) {
        int code = CodePageCode(text[i]);
        if (code < 0) code = kCodePageDefaultChar;
        // Decoding rounds half to even, the default rounding mode.
        const double value = encode ? double(code) * kLegacyMultiplier + kLegacyAddend
                                    : std::nearbyint((double(code) - kLegacyAddend) / kLegacyMultiplier);
        // Encoding gets no further than code 126 (126 * 2 + 3 = 255); one 'é' (233) fails the
        // whole text. In decoding, codes 0 and 1 fall below zero.
        if (value < 0 || value > 255) {
            Wipe(out);  // a password's first characters may be there
            return false;
        }
        // Filling from the back reverses the text, and decoding reverses it again: "ab" (97, 98)
        // is stored as codes 199, 197.
        out[n - i - 1] = CodePageChar(static_cast<unsigned char>(value));
    }
    Wipe(*result);
    *result = out;
    Wipe(out);
    return true;
}

bool SetAsideDamagedSettingsFile(const std::string& path) {
    std::string bytes;
    const FileRead read = ReadProfileBytes(path, &bytes);
    bool damaged = read == FileRead::TooLarge;
    if (read == FileRead::Read) {
        const ProfileFile file(bytes);
        // A missing section or key, a repeated key or a bad value is no reason to move the file,
        // since ProfileFile::set mends those in place.
        damaged = !file.isText() || file.sectionCount(kSettingsSection) > 1;
    }
    Wipe(bytes);
    // The rename is tried only for a damaged file; a missing or unreadable one returns true
    // untouched.
    return !damaged || ::rename(path.c_str(), (path + ".damaged").c_str()) == 0;
}

bool SettingIsTrue(const std::string& path, std::u16string_view key) try {
    // The value is compared with its letter case, so "true" is not true; a missing key or
    // unreadable file gives false.
    const auto value = ReadProfileValue(path, kSettingsSection, key);
    return value && *value == u"True";
} catch (...) {
    return false;
}

}  // namespace core
