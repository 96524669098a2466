#pragma once
// The lock password as the settings file keeps it under Xcryptpass: a salted
// Argon2id hash, or, in files written before hashing, the CryptString encoding.
// The rest of the program asks only what is here.
#include <QString>
#include <memory>

#include "settings/Secrets.h"

namespace settings {

class StoredPassword {
public:
    enum class Form { None, Hash, Legacy, Unreadable };

    // Reads Xcryptpass now. A value that cannot be read is reported when
    // `reportFailure` is true: a legacy one by its decoding failure, a
    // damaged hash by a box that says how to set the password again.
    static StoredPassword read(bool reportFailure = false);
    static StoredPassword fromStoredText(const QString& stored, bool reportFailure = false);

    Form form() const { return form_; }
    // False when no password is stored: the empty entry is the password then.
    bool isSet() const { return form_ != Form::None; }
    // A value is stored but can be neither verified nor decoded. Nothing
    // matches it; the password has to be set again.
    bool isUnreadable() const { return form_ == Form::Unreadable; }

    // The typed text equals the password, exactly.
    bool matches(const QString& typed) const;

private:
    Form form_ = Form::None;
    QString stored_;
    // Legacy form only: the decoded password is recognised by its digest and
    // not kept itself.
    std::shared_ptr<const TextDigest> digester_;
    TextDigest::Value decodedDigest_{};
};

enum class StoreResult { Stored, BadCharacter, TooLong, WriteFailed };

// The longest password stored (the settings file returns 254 characters).
inline constexpr int kMaxPasswordLength = 254;

// Checks the password can be stored, hashes it and writes Xcryptpass.
StoreResult StorePassword(const QString& password);
// The same check alone.
StoreResult CheckStorable(const QString& password);

// A fresh salted hash of `password`, as stored.
QString HashPassword(const QString& password);

}  // namespace settings
